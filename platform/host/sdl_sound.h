// The window's sound: SDL2_mixer on the default audio device.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "sound.h"

struct Mix_Chunk;

namespace lk {

struct MixerLibrary;
struct OwnRateSamples;
class OwnRateVoices;
struct SdlLibrary;
struct VorbisLibrary;

// Without an audio device every start plays nothing and returns -1, so the game carries on silent.
// Channel ids handed out are unique per start: a stale SoundChannel never reaches a sound that later
// took over the same mixer channel. SDL2, SDL2_mixer and the audio device are opened on a thread of its own,
// so that the window's first frame does not wait for them; sounds are decoded whole before they play,
// those named to `prepare` on that thread too. A sound whose decoded samples at the device's rate would
// be more than `ownRateAboveBytes` (the music: 23 MB so, 5.8 MB at its own 22050 Hz mono) is held at
// its own rate and channels and converted as it plays (OwnRateVoices, on SDL2_mixer's music hook).
class SdlMixerSound : public SoundBackend {
 public:
  static constexpr int kMixerChannels = 32;
  static constexpr size_t kOwnRateAboveBytes = 1 << 20;  // about six seconds at 44.1 kHz stereo

  explicit SdlMixerSound(size_t ownRateAboveBytes = kOwnRateAboveBytes);
  ~SdlMixerSound() override;
  SdlMixerSound(const SdlMixerSound&) = delete;
  SdlMixerSound& operator=(const SdlMixerSound&) = delete;

  int start(const std::string& name, const std::string& path, double startMs, int loops,
            double volume) override;
  void stop(int channel) override;
  void setVolume(int channel, double volume) override;
  bool playing(int channel) const override;
  void stopAll() override;

  // Whether an audio device was opened (waiting for the opening).
  bool open() const;
  // Decodes these files one after another on the mixer's thread (the game's music is a quarter of a
  // second of decoding that would otherwise hold up the first frame). A start of one of them that
  // comes before its decoding is done is held: it counts as playing, takes volume changes and stops,
  // and plays once the file is decoded (nothing, if it cannot be). Files not named here are decoded
  // when first started. Called once, before the first start.
  void prepare(const std::vector<std::string>& paths);
  // Length in ms of the sound at `path` (loading it, or waiting for its decoding), or -1 when it
  // cannot be loaded.
  double lengthMs(const std::string& path);
  // Bytes of samples held now decoded at the device's rate and channels, and at their own (waiting
  // for the decoding of every file named to `prepare`).
  size_t decodedBytes();
  size_t ownRateBytes();

 private:
  struct ChunkFree {
    ChunkFree() : mixer(nullptr) {}
    explicit ChunkFree(const MixerLibrary* m) : mixer(m) {}
    void operator()(Mix_Chunk* c) const;
    const MixerLibrary* mixer;
  };
  using ChunkPtr = std::unique_ptr<Mix_Chunk, ChunkFree>;
  // A file as it plays: decoded whole at the device's rate, or (a long one) at its own. Neither
  // remembers a file that failed to load.
  struct Decoded {
    ChunkPtr whole;
    std::shared_ptr<const OwnRateSamples> ownRate;
    double lengthMs = -1;
  };
  struct Voice {
    int id = -1;        // the start that owns the mixer channel now
    ChunkPtr sub;       // a chunk over part of a cached chunk's buffer, when started from an offset
  };
  // A start waiting for its file's decoding.
  struct Held {
    int id;
    std::string path;
    double startMs;
    int loops;
    double volume;
  };
  // The mixer's thread: opens the library and the device, then decodes what `prepare` names.
  void run();
  bool openDevice();
  // With mutex_ held: the decoded file (loading it now unless it is being prepared).
  Decoded& decoded(const std::string& path);
  Decoded load(const std::string& path);
  ChunkPtr loadWhole(const std::string& path);
  // With mutex_ held: plays the file on a voice of its own rate or on a free mixer channel, under
  // `id`; -1 when nothing plays.
  int play(const Decoded& sound, double startMs, int loops, double volume, int id);
  int mixerChannelOf(int id) const;

  std::shared_ptr<const SdlLibrary> sdl_;
  std::shared_ptr<const MixerLibrary> mixer_;
  std::shared_ptr<const VorbisLibrary> vorbis_;  // none: a long Ogg Vorbis file is decoded whole
  std::unique_ptr<OwnRateVoices> ownRate_;
  bool opening_ = true;  // the library and the device are being opened
  bool open_ = false;
  bool ownsAudioSubsystem_ = false;
  int frequency_ = 44100;
  int frameBytes_ = 4;
  int nextId_ = 0;
  size_t ownRateAboveBytes_;
  std::map<std::string, Decoded> sounds_;
  std::vector<Voice> voices_;
  // What the mixer's thread and the callers share: all of the above once opening_ is false, and these.
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;  // opened, or a file decoded, or a file to decode
  std::mutex decoding_;  // one decoder at a time: SDL_mixer's loaders share state
  std::deque<std::string> toDecode_;
  std::set<std::string> preparing_;  // named to prepare and not decoded yet
  std::vector<Held> held_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace lk
