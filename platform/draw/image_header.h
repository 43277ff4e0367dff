// What a PNG, JPEG or GIF file says about itself before a pixel is decoded: its format and its size.
// Pictures from outside (the catalog's icons, images inside an SVG) are measured by this first, so that
// one too large is refused before it is decoded.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lk {

struct ImageHeader {
  std::string format;  // "png", "jpeg" or "gif", as gdk-pixbuf names its loaders
  long long width = 0, height = 0;
};

// The header at the start of `bytes`; nullopt when they do not start a PNG, JPEG or GIF whose size
// can be read there.
std::optional<ImageHeader> readImageHeader(std::string_view bytes);

// The caps on any raster made from a picture: its sides and its area.
constexpr long long kMaxRasterSide = 8192;
constexpr long long kMaxRasterPixels = 64ll << 20;
inline bool withinRasterCap(long long width, long long height) {
  return width <= kMaxRasterSide && height <= kMaxRasterSide && width * height <= kMaxRasterPixels;
}

}  // namespace lk
