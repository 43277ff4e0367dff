// Painting a sketch with cairo.
#pragma once

#include "sketch.h"

typedef struct _cairo cairo_t;

namespace lk {

// Replays the drawing on cr in its current transform: each fill (even-odd), then the strokes drawn
// while it was open. `opaque` paints every colour at full alpha (off-screen coverage renders).
void drawSketch(cairo_t* cr, const Sketch& g, double alpha = 1, bool opaque = false);

}  // namespace lk
