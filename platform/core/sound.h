// Sound: named assets played once or looping from an offset, on channels with their own volume.
// The window plays through SDL2_mixer; headless runs record what would have played.
#pragma once

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lk {

class AssetLibrary;

class SoundBackend {
 public:
  virtual ~SoundBackend() = default;
  // Starts `path` at startMs, playing it `loops` times in all (at least once). Returns a channel id,
  // or -1 when nothing plays.
  virtual int start(const std::string& name, const std::string& path, double startMs, int loops,
                    double volume) = 0;
  virtual void stop(int channel) = 0;
  virtual void setVolume(int channel, double volume) = 0;
  virtual bool playing(int channel) const = 0;
  virtual void stopAll() = 0;
};

// A playing sound. Copies refer to the same channel; a channel that never played is inert.
class SoundChannel {
 public:
  SoundChannel() = default;
  void stop();
  void setVolume(double v);
  double volume() const { return volume_; }
  bool playing() const;
  bool valid() const { return channel_ >= 0; }

 private:
  friend class Sound;
  SoundChannel(SoundBackend* b, int ch, double v) : backend_(b), channel_(ch), volume_(v) {}
  SoundBackend* backend_ = nullptr;
  int channel_ = -1;
  double volume_ = 1;
};

class Sound {
 public:
  Sound(SoundBackend& backend, const AssetLibrary* assets) : backend_(backend), assets_(assets) {}
  // A name without an asset plays nothing and returns an inert channel.
  SoundChannel play(const std::string& name, double startMs = 0, int loops = 1, double volume = 1);
  void stopAll() { backend_.stopAll(); }
  SoundBackend& backend() { return backend_; }

 private:
  SoundBackend& backend_;
  const AssetLibrary* assets_;
};

// Headless backend: remembers every start with the script clock's time.
class RecordingSound : public SoundBackend {
 public:
  struct Start {
    std::string name;
    int64_t atUs;
    double startMs;
    int loops;
    double volume;
  };
  explicit RecordingSound(const int64_t* clockUs) : clock_(clockUs) {}
  int start(const std::string& name, const std::string& path, double startMs, int loops,
            double volume) override;
  void stop(int channel) override;
  void setVolume(int channel, double volume) override;
  bool playing(int channel) const override;
  void stopAll() override;

  const std::vector<Start>& starts() const { return starts_; }
  // Names of the channels playing now, with their volumes.
  std::vector<std::pair<std::string, double>> playingNow() const;

 private:
  struct Channel {
    std::string name;
    double volume;
    bool playing;
    int64_t endsUs;  // when it falls silent by itself
  };
  const int64_t* clock_;
  std::vector<Start> starts_;
  std::vector<Channel> channels_;
};

}  // namespace lk
