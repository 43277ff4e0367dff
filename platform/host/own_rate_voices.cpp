/*
 * Keeps long sounds decoded at their own rate and converts them while they play.
 * decodeLongAtOwnRate makes the samples, and start wraps them in a Voice with either a
 * WholeRatioUpsampler or an SDL_AudioStream. On the audio thread mix calls mixInto, which has
 * upsample or convert fill the scratch buffer for each voice and then adds it to the device's
 * buffer. Both draw their source through take, which alone deals with loops and the end. The mutex
 * guards the voices and the scratch buffer, so start builds its voice before locking.
 */
#include "own_rate_voices.h"

#include <algorithm>
#include <cmath>

#include "sdl_library.h"
#include "vorbis_library.h"

namespace lk {

namespace {

// Two minutes at 22050 Hz are 2,646,000 frames; for a 44100 Hz device with 4-byte frames that
// makes 21,168,000 bytes. `rate` must not be 0, which both callers check first.
bool longAtDevice(size_t frames, int rate, size_t aboveBytes, int deviceRate, int deviceFrameBytes) {
  double bytes = static_cast<double>(frames) * deviceRate / rate * deviceFrameBytes;
  return bytes > static_cast<double>(aboveBytes);
}

// nullptr, with *isVorbis false, when the file is not Ogg Vorbis.
std::shared_ptr<const OwnRateSamples> decodeVorbis(const VorbisLibrary& vorbis, const std::string& path,
                                                   size_t aboveBytes, int deviceRate, int deviceFrameBytes,
                                                   bool* isVorbis) {
  OggVorbis_File file;
  *isVorbis = vorbis.openFile(path.c_str(), &file) == 0;
  if (!*isVorbis) return nullptr;
  // Clears the file on each return below, a failure halfway through decoding included. It is made
  // only after the open succeeded.
  struct Closer {
    const VorbisLibrary& lib;
    OggVorbis_File& file;
    ~Closer() { lib.clear(&file); }
  } closer{vorbis, file};
  // A chained file may change its rate or channels between links: it is decoded as short sounds are.
  const vorbis_info* info = vorbis.streams(&file) == 1 ? vorbis.info(&file, 0) : nullptr;
  // With -1 this is the length over all links; a negative answer, for a length that cannot be
  // told, is refused below.
  ogg_int64_t frames = vorbis.pcmTotal(&file, -1);
  if (!info || info->rate <= 0 || info->channels <= 0 || frames <= 0) return nullptr;
  auto sound = std::make_shared<OwnRateSamples>();
  sound->format = AUDIO_S16SYS;
  sound->channels = info->channels;
  sound->rate = static_cast<int>(info->rate);
  // Decided from the counts alone, before decoding, so a short sound costs little more than
  // opening its file.
  if (!longAtDevice(static_cast<size_t>(frames), sound->rate, aboveBytes, deviceRate, deviceFrameBytes)) return nullptr;
  sound->bytes.resize(static_cast<size_t>(frames) * static_cast<size_t>(sound->frameBytes()));
  size_t filled = 0;
  int link = 0;
  // The samples are asked for in the machine's own byte order, as 16-bit signed words, to match
  // AUDIO_S16SYS above.
  constexpr int kBigEndian = SDL_BYTEORDER == SDL_BIG_ENDIAN ? 1 : 0;
  while (filled < sound->bytes.size()) {
    // A read may give fewer bytes than wanted, so the loop goes by what has arrived.
    int want = static_cast<int>(std::min<size_t>(sound->bytes.size() - filled, 1 << 16));
    long got = vorbis.read(&file, reinterpret_cast<char*>(sound->bytes.data() + filled), want, kBigEndian, 2, 1, &link);
    if (got == 0) break;
    if (got == OV_HOLE) continue;  // a gap in the data: what follows still plays
    if (got < 0) return nullptr;
    filled += static_cast<size_t>(got);
  }
  // The data may end before the announced length. A part of a frame is cut off too: 1002 bytes of
  // 16-bit stereo, at 4 bytes a frame, become 1000.
  sound->bytes.resize(filled - filled % static_cast<size_t>(sound->frameBytes()));
  if (sound->bytes.empty()) return nullptr;
  return sound;
}

std::shared_ptr<const OwnRateSamples> decodeWav(const SdlLibrary& sdl, const std::string& path, size_t aboveBytes,
                                                int deviceRate, int deviceFrameBytes) {
  SDL_RWops* in = sdl.rwFromFile(path.c_str(), "rb");
  if (!in) return nullptr;
  SDL_AudioSpec spec{};
  Uint8* buffer = nullptr;
  Uint32 length = 0;
  // The 1 hands `in` to the loader, which closes it on failure as well. From here on the buffer is
  // ours until freeWav.
  if (!sdl.loadWavRw(in, 1, &spec, &buffer, &length)) return nullptr;
  auto sound = std::make_shared<OwnRateSamples>();
  sound->format = spec.format;
  sound->channels = spec.channels;
  sound->rate = spec.freq;
  // Guards both divisions: a frame size or rate of 0 counts as no frames, leaves the bytes empty
  // and ends in nullptr.
  size_t frames = sound->frameBytes() > 0 && spec.freq > 0 ? length / static_cast<size_t>(sound->frameBytes()) : 0;
  if (frames > 0 && longAtDevice(frames, spec.freq, aboveBytes, deviceRate, deviceFrameBytes))
    sound->bytes.assign(buffer, buffer + frames * static_cast<size_t>(sound->frameBytes()));
  sdl.freeWav(buffer);
  if (sound->bytes.empty()) return nullptr;
  return sound;
}

}  // namespace

std::shared_ptr<const OwnRateSamples> decodeLongAtOwnRate(const SdlLibrary& sdl, const VorbisLibrary* vorbis,
                                                          const std::string& path, size_t aboveBytes,
                                                          int deviceRate, int deviceFrameBytes) {
  bool isVorbis = false;
  if (vorbis) {
    auto sound = decodeVorbis(*vorbis, path, aboveBytes, deviceRate, deviceFrameBytes, &isVorbis);
    // Goes by isVorbis, not by `sound`: a Vorbis file that is too short or cannot be decoded gives
    // nullptr without being tried as a WAV.
    if (isVorbis) return sound;
  }
  return decodeWav(sdl, path, aboveBytes, deviceRate, deviceFrameBytes);
}

// 22050 to 44100 fits with a ratio of 2; 22050 to 48000 does not, as 3900 remain. Stereo to mono
// is refused, because emit can only copy a single channel out to several.
bool WholeRatioUpsampler::fits(SDL_AudioFormat from, int fromChannels, int fromRate, SDL_AudioFormat to,
                               int toChannels, int toRate) {
  return from == AUDIO_S16SYS && to == AUDIO_S16SYS && fromRate > 0 && toRate >= fromRate && toRate % fromRate == 0 &&
         fromChannels >= 1 && toChannels >= 1 && (fromChannels == toChannels || fromChannels == 1);
}

// Ratio 2 takes 32 coefficients, 16 for each phase, and a mono source 32 history samples. The
// history starts as zeros, so silence comes before the first frame.
WholeRatioUpsampler::WholeRatioUpsampler(int ratio, int inChannels, int outChannels)
    : ratio_(std::max(1, ratio)), inChannels_(inChannels), outChannels_(outChannels),
      coefficients_(static_cast<size_t>(ratio_) * 2 * kHalfTaps),
      history_(static_cast<size_t>(inChannels) * 4 * kHalfTaps) {
  constexpr double kPi = 3.14159265358979323846;
  auto sinc = [&](double x) { return x == 0 ? 1.0 : std::sin(kPi * x) / (kPi * x); };
  for (int phase = 0; phase < ratio_; ++phase) {
    Sint16* taps = &coefficients_[static_cast<size_t>(phase) * 2 * kHalfTaps];
    double weights[2 * kHalfTaps], sum = 0;
    for (int j = 0; j < 2 * kHalfTaps; ++j) {
      // Tap j holds the frame j - (kHalfTaps - 1) pushes after the one coming out.
      double u = kHalfTaps - 1 - j + static_cast<double>(phase) / ratio_;
      // In phase 0 u is the whole number 7 - j, where the sinc is 1 at j = 7 and practically 0
      // elsewhere; that is why emit can copy that sample. With ratio 2, phase 1 has u from 7.5
      // down to -7.5, even on both sides.
      weights[j] = std::abs(u) < kHalfTaps ? sinc(u) * sinc(u / kHalfTaps) : 0.0;
      sum += weights[j];
    }
    // Each phase passes a steady level unchanged: its taps add up to one exactly.
    int total = 0, largest = 0;
    for (int j = 0; j < 2 * kHalfTaps; ++j) {
      taps[j] = static_cast<Sint16>(std::lround(weights[j] / sum * kOne));
      total += taps[j];
      if (std::abs(taps[j]) > std::abs(taps[largest])) largest = j;
    }
    // Rounding can leave the sum slightly off: at 16382 the largest tap gains 2. The largest is
    // chosen because the change matters least there.
    taps[largest] = static_cast<Sint16>(taps[largest] + kOne - total);
  }
}

// Each value is stored twice, 16 places apart, so the last 16 can be read in one run without
// wrapping. With at_ at 3 it goes to 3 and 19; at_ becomes 4, and places 4 to 19 run from the
// oldest to the newest.
void WholeRatioUpsampler::push(const Sint16* frame) {
  constexpr int kSpan = 2 * kHalfTaps;
  for (int c = 0; c < inChannels_; ++c) {
    Sint16* ring = &history_[static_cast<size_t>(c) * 2 * kSpan];
    Sint16 v = frame ? frame[c] : 0;
    ring[at_] = v;
    ring[at_ + kSpan] = v;
  }
  // The channels share one position, so it moves only after all of them are written.
  at_ = (at_ + 1) % kSpan;
}

// Changes nothing, so it can be called for each phase in turn between two pushes.
void WholeRatioUpsampler::emit(int phase, Sint16* out) const {
  constexpr int kSpan = 2 * kHalfTaps;
  const Sint16* taps = &coefficients_[static_cast<size_t>(phase) * kSpan];
  for (int c = 0; c < inChannels_; ++c) {
    const Sint16* window = &history_[static_cast<size_t>(c) * 2 * kSpan + static_cast<size_t>(at_)];
    Sint16 v;
    if (phase == 0) {
      v = window[kHalfTaps - 1];  // the source's own sample
    } else {
      // At most 32768 times the taps' magnitudes (2.4 times kOne): within 32 bits.
      int acc = kOne / 2;
      for (int j = 0; j < kSpan; ++j) acc += window[j] * taps[j];
      // The half of kOne that acc starts from makes the shift round to the nearest. The clamp is
      // needed because negative taps let the sum overshoot full scale on loud input.
      v = static_cast<Sint16>(std::clamp(acc >> kOneShift, -32768, 32767));
    }
    if (inChannels_ == outChannels_) {
      out[c] = v;
    } else {
      for (int o = 0; o < outChannels_; ++o) out[o] = v;
    }
  }
}

// Holds a plain pointer to the library, which stays good because sdl_ is declared before voices_
// and so is destroyed after them.
void OwnRateVoices::ConverterFree::operator()(SDL_AudioStream* s) const {
  if (s && sdl) sdl->freeAudioStream(s);
}

OwnRateVoices::OwnRateVoices(std::shared_ptr<const SdlLibrary> sdl, SDL_AudioFormat format, int channels, int rate,
                             int maxVoices)
    : sdl_(std::move(sdl)), format_(format), channels_(channels), rate_(rate),
      maxVoices_(static_cast<size_t>(std::max(0, maxVoices))) {}

OwnRateVoices::~OwnRateVoices() = default;

// Builds and primes the voice without the lock, then adds it. Ids are not compared with those in
// use, so the caller has to keep them distinct.
bool OwnRateVoices::start(int id, std::shared_ptr<const OwnRateSamples> sound, size_t startFrame, int plays,
                          int level) {
  // Refuses an empty sound too, since 0 >= 0; take relies on at least one frame lying after the
  // start.
  if (!sound || startFrame >= sound->frames()) return false;
  Voice v;
  v.id = id;
  // Has to come before the move below, which empties `sound`.
  v.loopStart = v.next = startFrame * static_cast<size_t>(sound->frameBytes());
  v.sound = std::move(sound);
  v.playsLeft = plays;
  v.level = std::clamp(level, 0, SDL_MIX_MAXVOLUME);
  const OwnRateSamples& s = *v.sound;
  if (WholeRatioUpsampler::fits(s.format, s.channels, s.rate, format_, channels_, rate_)) {
    v.upsampler = std::make_unique<WholeRatioUpsampler>(rate_ / s.rate, s.channels, channels_);
    // The upsampler looks kHalfTaps frames ahead of what it gives out.
    for (int i = 0; i < WholeRatioUpsampler::kHalfTaps; ++i) {
      size_t n = 0;
      const Uint8* frame = take(v, static_cast<size_t>(s.frameBytes()), &n);
      // A sound shorter than the look-ahead ends while priming: 3 frames played once leave 5
      // silent pushes, counted here so that upsample gives out exactly those 3 frames.
      if (!frame) ++v.silentPushes;
      v.upsampler->push(reinterpret_cast<const Sint16*>(frame));
    }
  } else {
    // 22050 frames played once from 22050 Hz to 48000 Hz stereo, 16-bit, make 48000 frames or
    // 192,000 bytes. Endless play keeps SIZE_MAX.
    if (plays > 0) {
      double frames = static_cast<double>(plays) * static_cast<double>(s.frames() - startFrame) * rate_ / s.rate;
      v.bytesDue = static_cast<size_t>(std::llround(frames)) * static_cast<size_t>(channels_) * SDL_AUDIO_BITSIZE(format_) / 8;
    }
    v.converter.reset(sdl_->newAudioStream(s.format, static_cast<Uint8>(s.channels), s.rate, format_,
                                           static_cast<Uint8>(channels_), rate_));
    // Until now the deleter had no library and would have freed nothing.
    v.converter.get_deleter() = ConverterFree(sdl_.get());
    if (!v.converter) return false;
  }
  std::lock_guard lock(mutex_);
  // mixInto only marks finished voices; they are removed here, so their memory is not freed on the
  // audio thread and their places are free before the count below.
  std::erase_if(voices_, [](const Voice& old) { return old.done; });
  if (voices_.size() >= maxVoices_) return false;
  voices_.push_back(std::move(v));
  return true;
}

bool OwnRateVoices::stop(int id) {
  // mixInto holds the same mutex for its whole pass, so once this returns the voice is no longer
  // being read.
  std::lock_guard lock(mutex_);
  return std::erase_if(voices_, [id](const Voice& v) { return v.id == id; }) > 0;
}

bool OwnRateVoices::setLevel(int id, int level) {
  std::lock_guard lock(mutex_);
  for (Voice& v : voices_)
    if (v.id == id) {
      v.level = std::clamp(level, 0, SDL_MIX_MAXVOLUME);
      return true;
    }
  return false;
}

bool OwnRateVoices::playing(int id) const {
  std::lock_guard lock(mutex_);
  // A finished voice can still be in the list, hence the test of done.
  return std::any_of(voices_.begin(), voices_.end(), [id](const Voice& v) { return v.id == id && !v.done; });
}

void OwnRateVoices::stopAll() {
  std::lock_guard lock(mutex_);
  voices_.clear();
}

// Never reads across the end: with 500 bytes left and 2048 asked for, it gives 500, and the next
// call goes on from loopStart. The pointer stays good as long as the voice holds its sound.
const Uint8* OwnRateVoices::take(Voice& v, size_t most, size_t* taken) {
  *taken = 0;
  if (v.fedAll) return nullptr;
  const size_t end = v.sound->bytes.size();
  const Uint8* at = v.sound->bytes.data() + v.next;
  *taken = std::min(most, end - v.next);
  v.next += *taken;
  if (v.next >= end) {
    // Two plays: the first end lowers playsLeft to 1 and goes back, the second sets fedAll. From 0
    // or less it goes back forever.
    if (v.playsLeft == 1) {
      v.fedAll = true;
    } else {
      // Straight on from the end into the next play: the converter sees one unbroken signal.
      if (v.playsLeft > 1) --v.playsLeft;
      v.next = v.loopStart;
    }
  }
  return at;
}

int OwnRateVoices::convert(Voice& v, Uint8* out, int len) {
  // About one device buffer's worth at a time: the converter then holds little.
  const size_t block = size_t{1024} * static_cast<size_t>(v.sound->frameBytes());
  SDL_AudioStream* converter = v.converter.get();
  while (!v.flushed && sdl_->audioStreamAvailable(converter) < len) {
    size_t n = 0;
    const Uint8* at = take(v, block, &n);
    // A put that fails is treated like the end of the sound: the converter is flushed and the
    // voice plays out what it holds.
    if (at && sdl_->audioStreamPut(converter, at, static_cast<int>(n)) == 0) continue;
    // SDL 2.26's flush keeps back the last frames its resampler looks ahead to: silence after them
    // brings them out, and the count of frames due cuts it off.
    std::vector<Uint8> silence(block, static_cast<Uint8>(v.sound->format == AUDIO_U8 ? 0x80 : 0));
    sdl_->audioStreamPut(converter, silence.data(), static_cast<int>(silence.size()));
    sdl_->audioStreamFlush(converter);
    v.flushed = true;
  }
  int got = std::max(0, sdl_->audioStreamGet(converter, out, len));
  // With 100 bytes due and 4096 received, only 100 count; the rest comes from the silence added
  // above.
  got = static_cast<int>(std::min(static_cast<size_t>(got), v.bytesDue));
  v.bytesDue -= static_cast<size_t>(got);
  // The second test ends a voice whose converter ran dry before the due count was reached.
  if (v.bytesDue == 0 || (v.flushed && sdl_->audioStreamAvailable(converter) == 0)) v.done = true;
  return got;
}

int OwnRateVoices::upsample(Voice& v, Uint8* out, int len) {
  WholeRatioUpsampler& up = *v.upsampler;
  const size_t inFrame = static_cast<size_t>(v.sound->frameBytes());
  const int frames = len / (2 * channels_);
  Sint16* samples = reinterpret_cast<Sint16*>(out);
  int made = 0;
  for (; made < frames; ++made) {
    // A source frame is pushed only at phase 0. The phase is kept between calls, so a buffer may
    // end inside a source frame: with ratio 2, three frames use phases 0, 1, 0 and the next call
    // begins at 1.
    if (v.phase == 0) {
      size_t n = 0;
      const Uint8* frame = take(v, inFrame, &n);
      // Past the end, silence pushed in brings out the frames still held.
      if (!frame && ++v.silentPushes > WholeRatioUpsampler::kHalfTaps) {
        v.done = true;
        break;
      }
      up.push(reinterpret_cast<const Sint16*>(frame));
    }
    up.emit(v.phase, samples + static_cast<size_t>(made) * static_cast<size_t>(channels_));
    v.phase = (v.phase + 1) % up.ratio();
  }
  return made * 2 * channels_;
}

void OwnRateVoices::mixInto(Uint8* stream, int len) {
  std::lock_guard lock(mutex_);
  if (voices_.empty() || len <= 0) return;
  // Only ever grows, so the audio thread allocates just when a longer buffer than before is asked
  // for.
  if (scratch_.size() < static_cast<size_t>(len)) scratch_.resize(static_cast<size_t>(len));
  for (Voice& v : voices_) {
    if (v.done) continue;
    // Converted even at level 0, so that a muted voice keeps its place in the sound. Fewer bytes
    // than len means the rest of the stream is left as it was.
    int got = v.upsampler ? upsample(v, scratch_.data(), len) : convert(v, scratch_.data(), len);
    if (got > 0 && v.level > 0) sdl_->mixAudioFormat(stream, scratch_.data(), format_, static_cast<Uint32>(got), v.level);
  }
}

// `voices` must be the OwnRateVoices object itself, and the hook has to be taken off before that
// object is destroyed.
void SDLCALL OwnRateVoices::mix(void* voices, Uint8* stream, int len) {
  static_cast<OwnRateVoices*>(voices)->mixInto(stream, len);
}

}  // namespace lk
