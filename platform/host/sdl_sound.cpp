#include "sdl_sound.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

namespace lk {

namespace {
// Mixer repeat counts are ints counted down per pass; anything past this is forever for a game.
constexpr int kMaxRepeats = 1 << 24;
}  // namespace

void SdlMixerSound::ChunkFree::operator()(Mix_Chunk* c) const {
  if (c) Mix_FreeChunk(c);
}

SdlMixerSound::SdlMixerSound() {
  if (!SDL_WasInit(SDL_INIT_AUDIO)) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    ownsAudioSubsystem_ = true;
  }
  if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) return;
  open_ = true;
  Uint16 format = AUDIO_S16SYS;
  int channels = 2;
  if (Mix_QuerySpec(&frequency_, &format, &channels) != 0) {
    frameBytes_ = std::max(1, static_cast<int>(SDL_AUDIO_BITSIZE(format) / 8) * channels);
  }
  Mix_AllocateChannels(kMixerChannels);
  voices_.resize(kMixerChannels);
}

SdlMixerSound::~SdlMixerSound() {
  if (open_) {
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    voices_.clear();
    chunks_.clear();
    Mix_CloseAudio();
  }
  if (ownsAudioSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* SdlMixerSound::chunk(const std::string& path) {
  auto it = chunks_.find(path);
  if (it == chunks_.end()) it = chunks_.emplace(path, ChunkPtr(Mix_LoadWAV(path.c_str()))).first;
  return it->second.get();
}

double SdlMixerSound::lengthMs(const std::string& path) {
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
  if (!open_) return -1;
  Mix_Chunk* whole = chunk(path);
  if (!whole) return -1;
  Uint32 offset = 0;
  if (startMs > 0) {
    double frames = std::floor(startMs * frequency_ / 1000.0);
    double bytes = frames * frameBytes_;
    if (bytes >= whole->alen) return -1;  // starts past the end: nothing to hear
    offset = static_cast<Uint32>(bytes);
  }
  int ch = -1;
  for (int i = 0; i < static_cast<int>(voices_.size()); ++i) {
    if (!Mix_Playing(i)) {
      ch = i;
      break;
    }
  }
  if (ch < 0) return -1;
  Voice& v = voices_[ch];
  v.id = -1;
  v.sub.reset();  // the channel is idle, so its last sub-chunk is no longer read
  Mix_Chunk* play = whole;
  if (offset > 0) {
    // Shares the cached buffer; it must live until the channel is reused or closed.
    v.sub.reset(Mix_QuickLoad_RAW(whole->abuf + offset, whole->alen - offset));
    if (!v.sub) return -1;
    play = v.sub.get();
  }
  Mix_Volume(ch, static_cast<int>(std::lround(std::clamp(volume, 0.0, 1.0) * MIX_MAX_VOLUME)));
  int repeats = std::clamp(loops, 1, kMaxRepeats + 1) - 1;
  if (Mix_PlayChannel(ch, play, repeats) < 0) return -1;
  v.id = nextId_++;
  if (nextId_ < 0) nextId_ = 0;
  return v.id;
}

void SdlMixerSound::stop(int channel) {
  int ch = mixerChannelOf(channel);
  if (ch >= 0) Mix_HaltChannel(ch);
}

void SdlMixerSound::setVolume(int channel, double volume) {
  int ch = mixerChannelOf(channel);
  if (ch >= 0) Mix_Volume(ch, static_cast<int>(std::lround(std::clamp(volume, 0.0, 1.0) * MIX_MAX_VOLUME)));
}

bool SdlMixerSound::playing(int channel) const {
  int ch = mixerChannelOf(channel);
  return ch >= 0 && Mix_Playing(ch);
}

void SdlMixerSound::stopAll() {
  if (!open_) return;
  // Halting the channels leaves music alone; stop both.
  Mix_HaltChannel(-1);
  Mix_HaltMusic();
}

}  // namespace lk
