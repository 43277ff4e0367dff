#include "ogg_length.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace lk {

namespace {

uint64_t little(const unsigned char* p, int bytes) {
  uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

}  // namespace

int64_t oggVorbisLengthUs(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return -1;
  uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec || size < 58) return -1;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return -1;
  // The first page: "OggS", its header of 27 bytes and segment table, then the identification packet
  // (1, "vorbis", version, channels, sample rate).
  unsigned char first[27 + 255 + 16];
  size_t got = std::fread(first, 1, sizeof first, f);
  uint32_t rate = 0;
  if (got >= 27 && !std::memcmp(first, "OggS", 4)) {
    size_t packet = 27 + size_t(first[26]);
    if (packet + 16 <= got && first[packet] == 1 && !std::memcmp(first + packet + 1, "vorbis", 6))
      rate = uint32_t(little(first + packet + 12, 4));
  }
  // The last page starts within the last 64 KiB (a page holds at most 65307 bytes).
  int64_t result = -1;
  if (rate > 0) {
    size_t tail = size_t(std::min<uintmax_t>(size, 65536 + 27));
    std::vector<unsigned char> end(tail);
    if (std::fseek(f, long(size - tail), SEEK_SET) == 0 && std::fread(end.data(), 1, tail, f) == tail) {
      for (size_t i = tail - 27 + 1; i-- > 0;) {
        if (std::memcmp(&end[i], "OggS", 4) || end[i + 4] != 0) continue;
        uint64_t granule = little(&end[i + 6], 8);
        // -1 marks a page where no packet ends; a length past any clock is a broken file.
        double us = double(granule) / rate * 1e6;
        if (granule != ~uint64_t(0) && us < 1e15) result = int64_t(us);
        break;
      }
    }
  }
  std::fclose(f);
  return result;
}

}  // namespace lk
