// Painting a sketch with cairo.
#pragma once

#include <functional>
#include <vector>

#include "sketch.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace lk {

class RasterPicture;

// A picture fill of a sketch: the picture and the device scale its raster is drawn from.
struct PictureFill {
  RasterPicture* picture;
  double sx, sy;
};
// The raster for a picture fill; by default the picture's own rasterAt.
using FillRaster = std::function<cairo_surface_t*(const PictureFill&)>;

// Replays the drawing on cr in its current transform: each fill (even-odd), then the strokes drawn
// while it was open. `opaque` paints every colour at full alpha (off-screen coverage renders).
void drawSketch(cairo_t* cr, const Sketch& g, double alpha = 1, bool opaque = false,
                const FillRaster* rasterFor = nullptr);
// The picture fills drawSketch would ask rasters for under the transform `at`.
std::vector<PictureFill> pictureFillsOf(const Sketch& g, const Matrix& at);

}  // namespace lk
