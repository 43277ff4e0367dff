// Composes a frame's draw list into memory with cairo, straight from the rasters: no second copy of a
// picture, nothing to upload. The target keeps its pixels, so a frame is drawn again only where it
// changed, and what an opaque quad covers is not drawn; an area that would take one core several
// milliseconds is shared among a few threads by rows. The headless host draws with it, and the window
// where its GPU would be the CPU.
#pragma once

#include <cairo.h>

#include <memory>
#include <vector>

#include "band_pool.h"
#include "draw_list.h"
#include "frame_damage.h"

namespace lk {

class PixelCompositor {
 public:
  // Brings `target` (an image surface of the list's size that holds the last frame drawn on it, or
  // anything after forget()) to the list, on black.
  void draw(const DrawList& list, cairo_surface_t* target);
  // The target is new: the next frame is drawn whole.
  void forget() { damage_.forget(); }

  struct Stats {
    int quads = 0;          // quads painted by the last draw
    long long redrawn = 0;  // device pixels the last draw painted again
    int bands = 0;          // the most threads an area of the last draw was shared among
  };
  const Stats& stats() const { return stats_; }
  // The areas the last draw painted again (none when nothing changed).
  const std::vector<PixelRect>& lastAreas() const { return areas_; }

 private:
  static constexpr int kBands = 4;
  void drawArea(const PixelRect& area, size_t first, bool hidden, cairo_surface_t* target);
  // An area where a turned quad lies over one opaque picture and nothing else (a swinging sign on a
  // room) is composed in one pass, the picture read only where the quad is not opaque. False when the
  // area is not such a one.
  bool drawTurnedOver(const PixelRect& area, size_t first, cairo_surface_t* target);
  FrameDamage damage_;
  Stats stats_;
  std::vector<PixelRect> areas_;
  std::unique_ptr<BandPool> bands_;  // made when an area is first large enough to share
};

}  // namespace lk
