// The window's sound: SDL2_mixer on the default audio device.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sound.h"

struct Mix_Chunk;

namespace lk {

// Without an audio device every start plays nothing and returns -1, so the game carries on silent.
// Channel ids handed out are unique per start: a stale SoundChannel never reaches a sound that later
// took over the same mixer channel.
class SdlMixerSound : public SoundBackend {
 public:
  static constexpr int kMixerChannels = 32;

  SdlMixerSound();
  ~SdlMixerSound() override;
  SdlMixerSound(const SdlMixerSound&) = delete;
  SdlMixerSound& operator=(const SdlMixerSound&) = delete;

  int start(const std::string& name, const std::string& path, double startMs, int loops,
            double volume) override;
  void stop(int channel) override;
  void setVolume(int channel, double volume) override;
  bool playing(int channel) const override;
  void stopAll() override;

  // Whether an audio device was opened.
  bool open() const { return open_; }
  // Length in ms of the sound at `path` (loading it), or -1 when it cannot be loaded.
  double lengthMs(const std::string& path);

 private:
  struct ChunkFree {
    void operator()(Mix_Chunk* c) const;
  };
  using ChunkPtr = std::unique_ptr<Mix_Chunk, ChunkFree>;
  struct Voice {
    int id = -1;        // the start that owns the mixer channel now
    ChunkPtr sub;       // a chunk over part of a cached chunk's buffer, when started from an offset
  };
  Mix_Chunk* chunk(const std::string& path);
  int mixerChannelOf(int id) const;
  bool open_ = false;
  bool ownsAudioSubsystem_ = false;
  int frequency_ = 44100;
  int frameBytes_ = 4;
  int nextId_ = 0;
  std::map<std::string, ChunkPtr> chunks_;  // null entries remember files that failed to load
  std::vector<Voice> voices_;
};

}  // namespace lk
