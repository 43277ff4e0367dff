// Long sounds held decoded at their own rate and channels, converted to the device's as they play.
// The game's two-minute music is 5.8 MB so (22050 Hz mono) against 23 MB at the device's 44.1 kHz
// stereo, and its Vorbis is decoded once rather than on the audio thread all the while it plays.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace lk {

struct SdlLibrary;
struct VorbisLibrary;

struct OwnRateSamples {
  SDL_AudioFormat format = AUDIO_S16SYS;
  int channels = 1;
  int rate = 22050;
  std::vector<Uint8> bytes;

  int frameBytes() const { return static_cast<int>(SDL_AUDIO_BITSIZE(format) / 8) * channels; }
  size_t frames() const { return bytes.size() / static_cast<size_t>(frameBytes()); }
  double lengthMs() const { return 1000.0 * static_cast<double>(frames()) / rate; }
};

// The whole of an Ogg Vorbis or WAV file at its own rate, format and channels, when decoded at the
// device's rate and channels it would take more than `aboveBytes`; nullptr when it would not, or
// when neither decoder reads it (the caller then decodes it as short sounds are).
std::shared_ptr<const OwnRateSamples> decodeLongAtOwnRate(const SdlLibrary& sdl, const VorbisLibrary* vorbis,
                                                          const std::string& path, size_t aboveBytes,
                                                          int deviceRate, int deviceFrameBytes);

// 16-bit frames to a rate a whole number of times theirs, mono to any channels or each channel to
// its own: an interpolating windowed sinc (Lanczos, kHalfTaps zero crossings a side) in whole numbers.
// A tenth of the time of SDL's own resampler, which does any ratio in floating point; the source's
// own samples come out unchanged. Each pushed frame gives `ratio` out, kHalfTaps frames late.
class WholeRatioUpsampler {
 public:
  static constexpr int kHalfTaps = 8;
  static bool fits(SDL_AudioFormat from, int fromChannels, int fromRate, SDL_AudioFormat to, int toChannels,
                   int toRate);
  WholeRatioUpsampler(int ratio, int inChannels, int outChannels);

  int ratio() const { return ratio_; }
  // One frame in (nullptr: silence).
  void push(const Sint16* frame);
  // The out frame `phase` (0..ratio-1) of the frame pushed kHalfTaps pushes ago.
  void emit(int phase, Sint16* out) const;

 private:
  int ratio_, inChannels_, outChannels_;
  static constexpr int kOneShift = 14;
  static constexpr int kOne = 1 << kOneShift;  // a tap of 1
  std::vector<Sint16> coefficients_;  // per phase, 2 * kHalfTaps
  std::vector<Sint16> history_;    // per channel, the last 2 * kHalfTaps frames twice over (a ring read in one run)
  int at_ = 0;
};

// The voices that play such sounds, mixed into the device's buffer by `mix` on the audio thread
// (SDL2_mixer's music hook, which the mixer calls before it adds its channels). Each voice converts
// its sound (WholeRatioUpsampler where it fits, else an SDL_AudioStream) fed straight on from the end
// to the loop's start, so a loop joins without a gap. Voices are known by the ids the caller gives them.
class OwnRateVoices {
 public:
  OwnRateVoices(std::shared_ptr<const SdlLibrary> sdl, SDL_AudioFormat format, int channels, int rate,
                int maxVoices);
  ~OwnRateVoices();
  OwnRateVoices(const OwnRateVoices&) = delete;
  OwnRateVoices& operator=(const OwnRateVoices&) = delete;

  // Plays `sound` from `startFrame` to its end `plays` times (0 or less: forever), each play from
  // `startFrame`, at `level` (0..SDL_MIX_MAXVOLUME). False when every voice is taken, the start is
  // past the end, or the conversion cannot be made.
  bool start(int id, std::shared_ptr<const OwnRateSamples> sound, size_t startFrame, int plays, int level);
  // Whether a voice had `id` (playing or just finished); it then has it no more.
  bool stop(int id);
  bool setLevel(int id, int level);
  bool playing(int id) const;
  void stopAll();
  // Adds every voice's next `len` bytes to `stream` (the device's format).
  void mixInto(Uint8* stream, int len);
  static void SDLCALL mix(void* voices, Uint8* stream, int len);

 private:
  struct ConverterFree {
    ConverterFree() : sdl(nullptr) {}
    explicit ConverterFree(const SdlLibrary* s) : sdl(s) {}
    void operator()(SDL_AudioStream* s) const;
    const SdlLibrary* sdl;
  };
  struct Voice {
    int id = -1;
    std::shared_ptr<const OwnRateSamples> sound;
    std::unique_ptr<SDL_AudioStream, ConverterFree> converter;  // or
    size_t bytesDue = SIZE_MAX;  // of the converter, over every play
    std::unique_ptr<WholeRatioUpsampler> upsampler;
    int phase = 0;         // of the upsampler's next out frame
    int silentPushes = 0;  // after the end, to bring out the upsampler's last frames
    size_t loopStart = 0;  // bytes
    size_t next = 0;       // the next byte to feed the converter
    int playsLeft = 0;     // counting this one; 0 or less: forever
    int level = SDL_MIX_MAXVOLUME;
    bool fedAll = false;   // every play taken
    bool flushed = false;  // and the converter told so
    bool done = false;     // and all of it mixed
  };
  // Up to `most` bytes of `v`'s sound from where it stands, on into its next play at the end; nullptr
  // once every play has been taken.
  const Uint8* take(Voice& v, size_t most, size_t* taken);
  // The converted bytes of `v` up to `len`, into `out`; how many.
  int convert(Voice& v, Uint8* out, int len);
  int upsample(Voice& v, Uint8* out, int len);

  std::shared_ptr<const SdlLibrary> sdl_;
  SDL_AudioFormat format_;
  int channels_;
  int rate_;
  size_t maxVoices_;
  mutable std::mutex mutex_;  // taken by the audio thread: nothing that waits for the device runs under it
  std::vector<Voice> voices_;
  std::vector<Uint8> scratch_;
};

}  // namespace lk
