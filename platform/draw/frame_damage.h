// What a frame changes on a target that keeps its pixels: the quads it shows, where they reach, and
// the areas where this frame's draw list differs from the last one's. Shared by the compositors, so
// that every target draws again the same areas of the same quads.
#pragma once

#include <vector>

#include "draw_list.h"

namespace lk {

PixelRect intersection(const PixelRect& a, const PixelRect& b);
PixelRect unionOf(const PixelRect& a, const PixelRect& b);
// Whether `outer` holds every pixel of `inner`.
bool covers(const PixelRect& outer, const PixelRect& inner);

// The device pixels a quad can touch on a width x height target: its raster's corners under its
// matrix, a pixel wider for filtering, within its clip.
PixelRect reachOf(const DrawQuad& q, int width, int height);
// The device pixels an upright quad on whole pixels covers entirely (within its clip); empty for any
// other quad.
PixelRect coverOf(const DrawQuad& q, int width, int height);
// Whether every pixel of a raster is opaque; worked out once per raster and kept with it (a raster in
// a draw list never changes).
bool rasterIsOpaque(cairo_surface_t* raster);
// The same told by what drew the raster, which saw its rows as it wrote them, so that the frame that
// first shows it need not read it all again.
void knowRasterOpacity(cairo_surface_t* raster, bool opaque);
// Whether a quad hides what lies under `area`: it covers it, at full alpha, with opaque pixels.
bool hides(const DrawQuad& q, const PixelRect& area, int width, int height);

class FrameDamage {
 public:
  struct Shown {
    DrawQuad quad;
    PixelRect reach;
    bool operator==(const Shown& o) const;
  };
  FrameDamage() = default;
  ~FrameDamage() { forget(); }
  FrameDamage(const FrameDamage&) = delete;
  FrameDamage& operator=(const FrameDamage&) = delete;

  // Takes the list as the frame now shown and returns the areas to draw again: where it differs from
  // the last one (new, gone, changed and restacked quads), overlapping areas merged and many made
  // one; the whole target for the first frame, after a size change or after forget().
  std::vector<PixelRect> update(const DrawList& list);
  // The quads now shown that reach anything (their rasters held until the next update).
  const std::vector<Shown>& shown() const { return shown_; }
  // Where drawing `area` starts among the quads shown: the topmost quad that hides all of it (what
  // lies under it is never seen; *hidden is true), or the first of them (the area starts black).
  size_t firstSeen(const PixelRect& area, bool* hidden) const;
  // The next update draws the whole target.
  void forget();

 private:
  std::vector<Shown> shown_;
  int width_ = -1, height_ = -1;
};

}  // namespace lk
