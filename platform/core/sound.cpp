/*
 * Starts named sounds on a backend and, for headless runs, works out what would be audible without
 * playing it. A name is resolved to an asset path, the backend returns a channel number, and the
 * SoundChannel handed out passes later calls on with that number. The recording backend logs each
 * start and computes the channel's end from the file's length. Nothing ticks: whether a channel
 * plays is decided by comparing that end with the clock when asked.
 */
#include "sound.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <algorithm>

#include "asset_library.h"
#include "ogg_length.h"

namespace lk {

namespace {
// Length of a PCM WAV file in microseconds, from its header; -1 when it cannot be read. A header may
// claim more data than the file holds (0xFFFFFFFF for "unknown"): the bytes there are count.
int64_t wavLengthUs(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return -1;  // a FIFO would never answer
  uintmax_t fileBytes = std::filesystem::file_size(path, ec);
  if (ec) return -1;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return -1;
  unsigned char h[12];
  int64_t result = -1;
  uint32_t byteRate = 0;
  if (std::fread(h, 1, 12, f) == 12 && !std::memcmp(h, "RIFF", 4) && !std::memcmp(h + 8, "WAVE", 4)) {
    unsigned char c[8];
    while (std::fread(c, 1, 8, f) == 8) {
      // Sizes are little-endian. The top byte is widened before the shift, which would otherwise
      // reach the sign bit of an int.
      uint32_t size = c[4] | c[5] << 8 | c[6] << 16 | uint32_t(c[7]) << 24;
      if (!std::memcmp(c, "fmt ", 4)) {
        unsigned char fmt[16];
        if (size < 16 || std::fread(fmt, 1, 16, f) != 16) break;
        byteRate = fmt[8] | fmt[9] << 8 | fmt[10] << 16 | uint32_t(fmt[11]) << 24;
        // Skips the rest of a longer header and the pad byte that follows a chunk of odd size.
        std::fseek(f, long(size - 16) + long(size & 1), SEEK_CUR);
      } else if (!std::memcmp(c, "data", 4)) {
        long at = std::ftell(f);
        uintmax_t left = at >= 0 && uintmax_t(at) <= fileBytes ? fileBytes - uintmax_t(at) : 0;
        // 88200 bytes at 176400 per second give 500000. Without a byte rate from an earlier "fmt "
        // chunk the result stays -1.
        if (byteRate) result = int64_t(double(std::min<uintmax_t>(size, left)) / byteRate * 1e6);
        break;
      } else {
        std::fseek(f, long(size) + long(size & 1), SEEK_CUR);
      }
    }
  }
  std::fclose(f);
  return result;
}
}  // namespace

void SoundChannel::stop() {
  if (backend_ && channel_ >= 0) backend_->stop(channel_);
}

void SoundChannel::setVolume(double v) {
  volume_ = v;
  if (backend_ && channel_ >= 0) backend_->setVolume(channel_, v);
}

bool SoundChannel::playing() const { return backend_ && channel_ >= 0 && backend_->playing(channel_); }

SoundChannel Sound::play(const std::string& name, double startMs, int loops, double volume) {
  const SoundAssetInfo* info = assets_ ? assets_->sound(name) : nullptr;
  if (!info) return {};
  int ch = backend_.start(name, info->path, startMs, std::max(1, loops), volume);
  if (ch < 0) return {};
  return SoundChannel(&backend_, ch, volume);
}

int RecordingSound::start(const std::string& name, const std::string& path, double startMs, int loops,
                          double volume) {
  int64_t now = clock_ ? *clock_ : 0;
  starts_.push_back({name, now, startMs, loops, volume});
  // A file that is not a readable WAV gives -1 and is then tried as Ogg Vorbis.
  int64_t length = wavLengthUs(path);
  if (length < 0) length = oggVorbisLengthUs(path);
  // Music loops "forever" (2147483647 times): a long piece times that passes any clock, so the end
  // saturates instead of overflowing.
  int64_t once = std::max<int64_t>(0, length - int64_t(startMs * 1000));
  // The start offset is taken off every repeat: 2 s from 500 ms, three times at clock 1 s, ends at
  // 1 + 3 * 1.5 = 5.5 s. An unknown length plays until stopped; an offset past the end is silent
  // at once.
  int64_t ends = length < 0 || (once > 0 && loops > (INT64_MAX - now) / once) ? INT64_MAX : now + once * loops;
  channels_.push_back({name, volume, true, ends});
  // The index is the channel id, so entries are kept after they stop; removing one would shift the
  // ids already handed out.
  return static_cast<int>(channels_.size()) - 1;
}

void RecordingSound::stop(int channel) {
  if (channel >= 0 && channel < static_cast<int>(channels_.size())) channels_[channel].playing = false;
}

void RecordingSound::setVolume(int channel, double volume) {
  if (channel >= 0 && channel < static_cast<int>(channels_.size())) channels_[channel].volume = volume;
}

bool RecordingSound::playing(int channel) const {
  if (channel < 0 || channel >= static_cast<int>(channels_.size())) return false;
  const Channel& c = channels_[channel];
  return c.playing && (clock_ ? *clock_ : 0) < c.endsUs;
}

void RecordingSound::stopAll() {
  for (auto& c : channels_) c.playing = false;
}

std::vector<std::pair<std::string, double>> RecordingSound::playingNow() const {
  std::vector<std::pair<std::string, double>> out;
  for (auto& c : channels_)
    if (c.playing && (clock_ ? *clock_ : 0) < c.endsUs) out.push_back({c.name, c.volume});
  return out;
}

}  // namespace lk
