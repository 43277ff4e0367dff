// A frame as a list of textured quads, for a compositor that draws rasters rather than the display tree.
//
// Each quad names a raster (a premultiplied ARGB32 cairo image that never changes once in a list), the
// transform from its pixels to the device, the alpha it is drawn with and the device rectangle it is
// clipped to. A compositor keeps one texture per raster, so a frame whose rasters it has seen uploads
// nothing.
#pragma once

#include <cairo.h>

#include <optional>
#include <vector>

#include "geom.h"

namespace lk {

// Device pixels, whole.
struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const PixelRect&) const = default;
  bool isEmpty() const { return width <= 0 || height <= 0; }
};

struct DrawQuad {
  cairo_surface_t* raster = nullptr;  // held by the list
  Matrix matrix;                      // raster pixels to device pixels
  double alpha = 1;
  bool smooth = true;                 // filtered; false when the raster's pixels are the device's
  std::optional<PixelRect> clip;      // device pixels; none: the whole frame
  bool operator==(const DrawQuad&) const = default;
};

class DrawList {
 public:
  DrawList() = default;
  ~DrawList() { clear(); }
  DrawList(const DrawList&) = delete;
  DrawList& operator=(const DrawList&) = delete;
  DrawList(DrawList&& o) noexcept : quads_(std::move(o.quads_)), width_(o.width_), height_(o.height_) {
    o.quads_.clear();
  }
  DrawList& operator=(DrawList&& o) noexcept;

  // Takes a reference on the quad's raster.
  void add(const DrawQuad& q);
  // The same, put at `index` (at most the count of quads).
  void insert(size_t index, const DrawQuad& q);
  void clear();
  void setSize(int width, int height) {
    width_ = width;
    height_ = height;
  }
  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<DrawQuad>& quads() const { return quads_; }

 private:
  std::vector<DrawQuad> quads_;
  int width_ = 0, height_ = 0;
};

// Plays the list with cairo onto cr (device space): what any compositor must show, on opaque black
// unless the target already holds something.
void paintDrawList(cairo_t* cr, const DrawList& list);
// One quad of it, over what cr holds (within cr's clip).
void paintQuad(cairo_t* cr, const DrawQuad& q);

}  // namespace lk
