/*
 * Plays a start in one of two ways: a long file goes to ownRate_, mixed through the music hook,
 * and any other is decoded whole and put on an idle mixer channel. The thread made by the
 * constructor opens the device, then decodes the paths in toDecode_. A start whose path is still
 * in preparing_ is parked in held_, and that thread plays it once the samples are in sounds_;
 * other starts decode on the caller's thread. Calls that take an id therefore look in held_, then
 * ownRate_, then voices_, with mutex_ held.
 */
#include "sdl_sound.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "mixer_library.h"
#include "own_rate_voices.h"
#include "sdl_library.h"
#include "vorbis_library.h"

namespace lk {

namespace {
// Mixer repeat counts are ints counted down per pass; anything past this is forever for a game.
constexpr int kMaxRepeats = 1 << 24;
}  // namespace

// A default ChunkPtr has a deleter without a mixer, hence the second test. The mixer is a plain
// pointer, so chunks must be gone before mixer_ is released.
void SdlMixerSound::ChunkFree::operator()(Mix_Chunk* c) const {
  if (c && mixer) mixer->freeChunk(c);
}

namespace {
// Mixer repeat counts for `loops` plays in all; forever past kMaxRepeats.
int repeatsOf(int loops) { return std::clamp(loops, 1, kMaxRepeats + 1) - 1; }
}  // namespace

// thread_ is the last member declared, so the mutex, the queues and the flags are constructed
// before run() can touch them.
SdlMixerSound::SdlMixerSound(size_t ownRateAboveBytes)
    : ownRateAboveBytes_(ownRateAboveBytes), thread_(&SdlMixerSound::run, this) {}

// Runs without mutex_: callers stay away from these members until run() clears opening_ under the
// lock.
bool SdlMixerSound::openDevice() {
  sdl_ = SdlLibrary::open();
  mixer_ = sdl_ ? MixerLibrary::open() : nullptr;
  if (!mixer_) return false;
  // Only a subsystem started here is shut down by the destructor.
  if (!sdl_->wasInit(SDL_INIT_AUDIO)) {
    if (sdl_->initSubSystem(SDL_INIT_AUDIO) != 0) return false;
    ownsAudioSubsystem_ = true;
  }
  if (mixer_->openAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) return false;
  Uint16 format = AUDIO_S16SYS;
  int channels = 2;
  // The device may run at another rate or channel count than was asked for, and all the length and
  // offset sums depend on the real ones. A result of 0 means the query failed, so the requested
  // values are put back.
  if (mixer_->querySpec(&frequency_, &format, &channels) == 0) {
    frequency_ = 44100;
    format = AUDIO_S16SYS;
    channels = 2;
  }
  // Bytes for one sample on every channel: 16-bit stereo gives 16 / 8 * 2 = 4.
  frameBytes_ = std::max(1, static_cast<int>(SDL_AUDIO_BITSIZE(format) / 8) * channels);
  mixer_->allocateChannels(kMixerChannels);
  voices_.resize(kMixerChannels);
  vorbis_ = VorbisLibrary::open();
  ownRate_ = std::make_unique<OwnRateVoices>(sdl_, format, channels, frequency_, kMixerChannels);
  // Comes last because the audio thread may call mix with this pointer from here on.
  mixer_->hookMusic(&OwnRateVoices::mix, ownRate_.get());
  return true;
}

void SdlMixerSound::run() {
  bool opened = openDevice();
  std::unique_lock lock(mutex_);
  open_ = opened;
  opening_ = false;
  if (!open_) {
    // Nothing will play: what waited is dropped.
    preparing_.clear();
    toDecode_.clear();
    held_.clear();
  }
  changed_.notify_all();
  for (;;) {
    // Stopping is tested first after waking, so files still queued at shutdown are not decoded.
    changed_.wait(lock, [&] { return stopping_ || !toDecode_.empty(); });
    if (stopping_) return;
    std::string path = std::move(toDecode_.front());
    toDecode_.pop_front();
    // Decoding runs unlocked, so starts, stops and volume changes go on meanwhile.
    lock.unlock();
    Decoded loaded = load(path);
    lock.lock();
    // Stored and taken out of preparing_ under one lock; otherwise a caller could find the path in
    // neither place and decode it again.
    Decoded& sound = sounds_.insert_or_assign(path, std::move(loaded)).first->second;
    preparing_.erase(path);
    // The starts that waited for it, in the order they came.
    std::vector<Held> waiting;
    for (auto it = held_.begin(); it != held_.end();) {
      if (it->path == path) {
        waiting.push_back(std::move(*it));
        it = held_.erase(it);
      } else {
        ++it;
      }
    }
    // Uses the id that start already returned and the latest volume set while waiting. If play
    // fails, the id just stops counting as playing.
    for (const Held& h : waiting) play(sound, h.startMs, h.loops, h.volume, h.id);
    changed_.notify_all();
  }
}

SdlMixerSound::~SdlMixerSound() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    changed_.notify_all();
  }
  thread_.join();  // after the file it is decoding now
  // The order matters: the hook and channels stop before their samples are freed, and voices_ goes
  // before sounds_ because its sub-chunks point into the cached buffers. Chunks are freed while
  // the mixer is still open.
  if (open_) {
    mixer_->hookMusic(nullptr, nullptr);  // once it returns the audio thread no longer mixes the voices
    mixer_->haltChannel(-1);
    ownRate_.reset();
    voices_.clear();
    sounds_.clear();
    mixer_->closeAudio();
  }
  if (ownsAudioSubsystem_) sdl_->quitSubSystem(SDL_INIT_AUDIO);
}

bool SdlMixerSound::open() const {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return !opening_; });
  return open_;
}

void SdlMixerSound::prepare(const std::vector<std::string>& paths) {
  std::lock_guard lock(mutex_);
  if (!opening_ && !open_) return;
  // The set's insert result skips a path named twice, and sounds_ skips one already loaded.
  for (const std::string& path : paths)
    if (!sounds_.count(path) && preparing_.insert(path).second) toDecode_.push_back(path);
  changed_.notify_all();
}

SdlMixerSound::ChunkPtr SdlMixerSound::loadWhole(const std::string& path) {
  // A caller may come here holding mutex_, while the mixer's thread comes without it and lets go
  // of decoding_ before locking mutex_ again. Taking mutex_ with decoding_ held could deadlock.
  std::lock_guard one(decoding_);
  return ChunkPtr(mixer_->loadWavRw(sdl_->rwFromFile(path.c_str(), "rb"), 1), ChunkFree{mixer_.get()});
}

SdlMixerSound::Decoded SdlMixerSound::load(const std::string& path) {
  Decoded sound;
  // A short one is decoded by SDL2_mixer, at the device's rate.
  sound.ownRate = decodeLongAtOwnRate(*sdl_, vorbis_.get(), path, ownRateAboveBytes_, frequency_, frameBytes_);
  if (sound.ownRate) {
    sound.lengthMs = sound.ownRate->lengthMs();
    return sound;
  }
  sound.whole = loadWhole(path);
  // For example 176400 bytes at 4 per frame are 44100 frames, 1000 ms at 44100 Hz. A failed load
  // keeps the default of -1.
  if (sound.whole) sound.lengthMs = 1000.0 * (sound.whole->alen / frameBytes_) / frequency_;
  return sound;
}

// A failed load is stored too, so the file is not tried again at each start. Map references stay
// valid when other sounds are added.
SdlMixerSound::Decoded& SdlMixerSound::decoded(const std::string& path) {
  auto it = sounds_.find(path);
  if (it == sounds_.end()) it = sounds_.emplace(path, load(path)).first;
  return it->second;
}

size_t SdlMixerSound::decodedBytes() {
  std::lock_guard lock(mutex_);
  size_t bytes = 0;
  for (const auto& [path, sound] : sounds_)
    if (sound.whole) bytes += sound.whole->alen;
  return bytes;
}

size_t SdlMixerSound::ownRateBytes() {
  std::lock_guard lock(mutex_);
  size_t bytes = 0;
  for (const auto& [path, sound] : sounds_)
    if (sound.ownRate) bytes += sound.ownRate->bytes.size();
  return bytes;
}

double SdlMixerSound::lengthMs(const std::string& path) {
  std::unique_lock lock(mutex_);
  // A failed opening empties preparing_, so this wait ends then as well.
  changed_.wait(lock, [&] { return !opening_ && !preparing_.count(path); });
  if (!open_) return -1;
  return decoded(path).lengthMs;
}

int SdlMixerSound::mixerChannelOf(int id) const {
  // Unused voices carry the id -1, so without this test a failed start's -1 would match one of
  // them.
  if (id < 0) return -1;
  for (size_t ch = 0; ch < voices_.size(); ++ch)
    if (voices_[ch].id == id) return static_cast<int>(ch);
  return -1;
}

int SdlMixerSound::start(const std::string&, const std::string& path, double startMs, int loops,
                         double volume) {
  std::unique_lock lock(mutex_);
  // Tested before the wait for the device, so starting a prepared sound returns at once even while
  // the device is opening.
  if (preparing_.count(path)) {
    int id = nextId_++;
    if (nextId_ < 0) nextId_ = 0;
    held_.push_back({id, path, startMs, loops, volume});
    return id;
  }
  changed_.wait(lock, [&] { return !opening_; });
  if (!open_) return -1;
  int id = play(decoded(path), startMs, loops, volume, nextId_);
  if (id >= 0 && ++nextId_ < 0) nextId_ = 0;
  return id;
}

int SdlMixerSound::play(const Decoded& sound, double startMs, int loops, double volume, int id) {
  if (sound.lengthMs < 0 || startMs >= sound.lengthMs) return -1;  // unreadable, or past the end
  // Volume 0.5 becomes level 64 of the mixer's 128; values outside 0 to 1 are clamped.
  int level = static_cast<int>(std::lround(std::clamp(volume, 0.0, 1.0) * MIX_MAX_VOLUME));
  if (sound.ownRate) {
    int repeats = repeatsOf(loops);
    int plays = repeats >= kMaxRepeats ? 0 : repeats + 1;
    // Counted at the file's own rate: 500 ms at 22050 Hz is frame 11025.
    size_t frame = static_cast<size_t>(std::floor(std::max(0.0, startMs) * sound.ownRate->rate / 1000.0));
    return ownRate_->start(id, sound.ownRate, frame, plays, level) ? id : -1;
  }
  Mix_Chunk* whole = sound.whole.get();
  if (!whole) return -1;
  Uint32 offset = 0;
  if (startMs > 0) {
    // Rounded down to a whole frame before turning into bytes, so the channels stay aligned: 500
    // ms at 44100 Hz is 22050 frames, or byte 88200 at 4 bytes each.
    double frames = std::floor(startMs * frequency_ / 1000.0);
    double bytes = frames * frameBytes_;
    if (bytes >= whole->alen) return -1;  // starts past the end: nothing to hear
    offset = static_cast<Uint32>(bytes);
  }
  int ch = -1;
  for (int i = 0; i < static_cast<int>(voices_.size()); ++i) {
    if (!mixer_->playing(i)) {
      ch = i;
      break;
    }
  }
  // With every channel busy the new sound is dropped; none is cut off for it.
  if (ch < 0) return -1;
  Voice& v = voices_[ch];
  // Cleared before anything can fail, so the previous start's id no longer leads to this channel.
  v.id = -1;
  v.sub.reset();  // the channel is idle, so its last sub-chunk is no longer read
  Mix_Chunk* chunk = whole;
  if (offset > 0) {
    // Shares the cached buffer; it must live until the channel is reused or closed.
    v.sub = ChunkPtr(mixer_->quickLoadRaw(whole->abuf + offset, whole->alen - offset), ChunkFree{mixer_.get()});
    if (!v.sub) return -1;
    chunk = v.sub.get();
  }
  // Set before playing, so the first samples are not heard at the channel's previous level.
  mixer_->volume(ch, level);
  if (mixer_->playChannelTimed(ch, chunk, repeatsOf(loops), -1) < 0) return -1;
  v.id = id;
  return id;
}

void SdlMixerSound::stop(int channel) {
  std::lock_guard lock(mutex_);
  // Held starts are handled before the open_ test because they can exist while the device is still
  // opening, when ownRate_ is not there yet.
  std::erase_if(held_, [channel](const Held& h) { return h.id == channel; });
  if (!open_ || ownRate_->stop(channel)) return;
  int ch = mixerChannelOf(channel);
  // The mixer takes channel -1 as all channels, so an unknown id must not get through.
  if (ch >= 0) mixer_->haltChannel(ch);
}

void SdlMixerSound::setVolume(int channel, double volume) {
  std::lock_guard lock(mutex_);
  for (Held& h : held_)
    if (h.id == channel) h.volume = volume;
  if (!open_) return;
  int level = static_cast<int>(std::lround(std::clamp(volume, 0.0, 1.0) * MIX_MAX_VOLUME));
  if (ownRate_->setLevel(channel, level)) return;
  int ch = mixerChannelOf(channel);
  if (ch >= 0) mixer_->volume(ch, level);
}

bool SdlMixerSound::playing(int channel) const {
  std::lock_guard lock(mutex_);
  if (std::any_of(held_.begin(), held_.end(), [channel](const Held& h) { return h.id == channel; })) return true;
  if (!open_) return false;
  if (ownRate_->playing(channel)) return true;
  int ch = mixerChannelOf(channel);
  // A voice keeps its id after its sound ends, until the channel is reused, so the mixer has to be
  // asked as well.
  return ch >= 0 && mixer_->playing(ch);
}

void SdlMixerSound::stopAll() {
  std::lock_guard lock(mutex_);
  held_.clear();
  if (!open_) return;
  // Halting the channels leaves the voices of their own rate alone; stop both.
  mixer_->haltChannel(-1);
  ownRate_->stopAll();
}

}  // namespace lk
