#include "sdl_sound.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "mixer_library.h"
#include "sdl_library.h"

namespace lk {

namespace {
// Mixer repeat counts are ints counted down per pass; anything past this is forever for a game.
constexpr int kMaxRepeats = 1 << 24;
}  // namespace

void SdlMixerSound::ChunkFree::operator()(Mix_Chunk* c) const {
  if (c && mixer) mixer->freeChunk(c);
}

SdlMixerSound::SdlMixerSound() : thread_(&SdlMixerSound::run, this) {}

bool SdlMixerSound::openDevice() {
  sdl_ = SdlLibrary::open();
  mixer_ = sdl_ ? MixerLibrary::open() : nullptr;
  if (!mixer_) return false;
  if (!sdl_->wasInit(SDL_INIT_AUDIO)) {
    if (sdl_->initSubSystem(SDL_INIT_AUDIO) != 0) return false;
    ownsAudioSubsystem_ = true;
  }
  if (mixer_->openAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) return false;
  Uint16 format = AUDIO_S16SYS;
  int channels = 2;
  if (mixer_->querySpec(&frequency_, &format, &channels) != 0) {
    frameBytes_ = std::max(1, static_cast<int>(SDL_AUDIO_BITSIZE(format) / 8) * channels);
  }
  mixer_->allocateChannels(kMixerChannels);
  voices_.resize(kMixerChannels);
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
    changed_.wait(lock, [&] { return stopping_ || !toDecode_.empty(); });
    if (stopping_) return;
    std::string path = std::move(toDecode_.front());
    toDecode_.pop_front();
    lock.unlock();
    ChunkPtr decoded = load(path);
    lock.lock();
    Mix_Chunk* whole = chunks_.emplace(path, std::move(decoded)).first->second.get();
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
    for (const Held& h : waiting)
      if (whole) play(whole, h.startMs, h.loops, h.volume, h.id);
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
  if (open_) {
    mixer_->haltChannel(-1);
    mixer_->haltMusic();
    voices_.clear();
    chunks_.clear();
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
  for (const std::string& path : paths)
    if (!chunks_.count(path) && preparing_.insert(path).second) toDecode_.push_back(path);
  changed_.notify_all();
}

SdlMixerSound::ChunkPtr SdlMixerSound::load(const std::string& path) {
  std::lock_guard one(decoding_);
  return ChunkPtr(mixer_->loadWavRw(sdl_->rwFromFile(path.c_str(), "rb"), 1), ChunkFree{mixer_.get()});
}

Mix_Chunk* SdlMixerSound::chunk(const std::string& path) {
  auto it = chunks_.find(path);
  if (it == chunks_.end()) it = chunks_.emplace(path, load(path)).first;
  return it->second.get();
}

double SdlMixerSound::lengthMs(const std::string& path) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return !opening_ && !preparing_.count(path); });
  if (!open_) return -1;
  Mix_Chunk* c = chunk(path);
  if (!c) return -1;
  return 1000.0 * (c->alen / frameBytes_) / frequency_;
}

int SdlMixerSound::mixerChannelOf(int id) const {
  if (id < 0) return -1;
  for (size_t ch = 0; ch < voices_.size(); ++ch)
    if (voices_[ch].id == id) return static_cast<int>(ch);
  return -1;
}

int SdlMixerSound::start(const std::string&, const std::string& path, double startMs, int loops,
                         double volume) {
  std::unique_lock lock(mutex_);
  if (preparing_.count(path)) {
    int id = nextId_++;
    if (nextId_ < 0) nextId_ = 0;
    held_.push_back({id, path, startMs, loops, volume});
    return id;
  }
  changed_.wait(lock, [&] { return !opening_; });
  if (!open_) return -1;
  Mix_Chunk* whole = chunk(path);
  if (!whole) return -1;
  int id = play(whole, startMs, loops, volume, nextId_);
  if (id >= 0 && ++nextId_ < 0) nextId_ = 0;
  return id;
}

int SdlMixerSound::play(Mix_Chunk* whole, double startMs, int loops, double volume, int id) {
  Uint32 offset = 0;
  if (startMs > 0) {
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
  if (ch < 0) return -1;
  Voice& v = voices_[ch];
  v.id = -1;
  v.sub.reset();  // the channel is idle, so its last sub-chunk is no longer read
  Mix_Chunk* chunk = whole;
  if (offset > 0) {
    // Shares the cached buffer; it must live until the channel is reused or closed.
    v.sub = ChunkPtr(mixer_->quickLoadRaw(whole->abuf + offset, whole->alen - offset), ChunkFree{mixer_.get()});
    if (!v.sub) return -1;
    chunk = v.sub.get();
  }
  mixer_->volume(ch, static_cast<int>(std::lround(std::clamp(volume, 0.0, 1.0) * MIX_MAX_VOLUME)));
  int repeats = std::clamp(loops, 1, kMaxRepeats + 1) - 1;
  if (mixer_->playChannelTimed(ch, chunk, repeats, -1) < 0) return -1;
  v.id = id;
  return id;
}

void SdlMixerSound::stop(int channel) {
  std::lock_guard lock(mutex_);
  std::erase_if(held_, [channel](const Held& h) { return h.id == channel; });
  if (!open_) return;
  int ch = mixerChannelOf(channel);
  if (ch >= 0) mixer_->haltChannel(ch);
}

void SdlMixerSound::setVolume(int channel, double volume) {
  std::lock_guard lock(mutex_);
  for (Held& h : held_)
    if (h.id == channel) h.volume = volume;
  if (!open_) return;
  int ch = mixerChannelOf(channel);
  if (ch >= 0) mixer_->volume(ch, static_cast<int>(std::lround(std::clamp(volume, 0.0, 1.0) * MIX_MAX_VOLUME)));
}

bool SdlMixerSound::playing(int channel) const {
  std::lock_guard lock(mutex_);
  if (std::any_of(held_.begin(), held_.end(), [channel](const Held& h) { return h.id == channel; })) return true;
  if (!open_) return false;
  int ch = mixerChannelOf(channel);
  return ch >= 0 && mixer_->playing(ch);
}

void SdlMixerSound::stopAll() {
  std::lock_guard lock(mutex_);
  held_.clear();
  if (!open_) return;
  // Halting the channels leaves music alone; stop both.
  mixer_->haltChannel(-1);
  mixer_->haltMusic();
}

}  // namespace lk
