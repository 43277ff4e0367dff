/*
 * Matches the leading bytes against three signatures, then reads the size at fixed offsets for PNG
 * and GIF, or walks a JPEG segment by segment to its frame header. Lengths are checked before
 * bytes are read, so truncated input gives nullopt. Sizes are returned as stored, zero included;
 * limits are left to the caller.
 */
#include "image_header.h"

#include <cstdint>

namespace lk {

namespace {

uint32_t bigEndian(std::string_view b, size_t at, int n) {
  uint32_t v = 0;
  // The cast keeps bytes from 0x80 up from sign-extending over the higher bits; 01 2C gives 300.
  for (int i = 0; i < n; ++i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
  return v;
}

uint32_t littleEndian16(std::string_view b, size_t at) {
  return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8;
}

// A JPEG's size stands in its start-of-frame segment, after any number of others.
std::optional<ImageHeader> jpegHeader(std::string_view b) {
  size_t at = 2;
  while (at + 4 <= b.size()) {
    if (static_cast<unsigned char>(b[at]) != 0xFF) return std::nullopt;
    unsigned char marker = static_cast<unsigned char>(b[at + 1]);
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {  // no length
      at += 2;
      continue;
    }
    uint32_t length = bigEndian(b, at + 2, 2);
    if (length < 2) return std::nullopt;
    // C4, C8 and CC lie within the range but do not start a frame.
    bool startOfFrame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (startOfFrame) {
      if (at + 9 > b.size()) return std::nullopt;
      // Height is stored before width.
      return ImageHeader{"jpeg", bigEndian(b, at + 7, 2), bigEndian(b, at + 5, 2)};
    }
    if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // the end, or the data before any frame
    // The length counts its own two bytes but not the marker: 16 at offset 2 leads to 20.
    at += 2 + length;
  }
  return std::nullopt;
}

}  // namespace

std::optional<ImageHeader> readImageHeader(std::string_view b) {
  if (b.size() >= 24 && b.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8) && b.substr(12, 4) == "IHDR")
    return ImageHeader{"png", bigEndian(b, 16, 4), bigEndian(b, 20, 4)};
  if (b.size() >= 10 && (b.substr(0, 6) == "GIF87a" || b.substr(0, 6) == "GIF89a"))
    return ImageHeader{"gif", littleEndian16(b, 6), littleEndian16(b, 8)};
  if (b.size() >= 4 && static_cast<unsigned char>(b[0]) == 0xFF && static_cast<unsigned char>(b[1]) == 0xD8)
    return jpegHeader(b);
  return std::nullopt;
}

}  // namespace lk
