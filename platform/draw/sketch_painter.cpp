/*
 * Replays a sketch's plan on a cairo context, batch by batch: the fill first, then that batch's
 * strokes over it. Alpha is applied to each fill and stroke separately, so overlapping parts show
 * through one another. Picture fills take their scale from one shared helper, so the list of fills
 * gathered beforehand and the painting agree on the raster for the same transform.
 */
#include "sketch_painter.h"

#include <cairo.h>

#include <cmath>

#include "raster_picture.h"

namespace lk {

namespace {

using Seg = Sketch::Segment;

// Appends to the current path, so callers start with cairo_new_path. Nothing is closed here: a
// fill closes subpaths implicitly, a stroke leaves them open.
void tracePath(cairo_t* cr, const std::vector<Seg>& segs) {
  for (const Seg& s : segs) {
    switch (s.kind) {
      case Seg::Move:
        cairo_move_to(cr, s.p.x, s.p.y);
        break;
      case Seg::Line:
        cairo_line_to(cr, s.p.x, s.p.y);
        break;
      case Seg::Curve:
        cairo_curve_to(cr, s.c1.x, s.c1.y, s.c2.x, s.c2.y, s.p.x, s.p.y);
        break;
    }
  }
}

void setStrokeStyle(cairo_t* cr, const LineStyle& style) {
  double w = style.width;
  if (w <= 0) {
    // A zero width is a hairline: one device pixel whatever the scale.
    double dx = 1, dy = 0;
    // Under a scale of 2 the device vector (1, 0) becomes (0.5, 0), giving a width of 0.5.
    cairo_device_to_user_distance(cr, &dx, &dy);
    w = std::hypot(dx, dy);
  }
  cairo_set_line_width(cr, w);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
}

}  // namespace

namespace {

// The device scale of a picture fill under the transform `dev` (the sketch's, then the fill's own), kept
// to 1/1000, the raster cache's grain, so that the pattern matches the raster.
PictureFill fillAt(RasterPicture* picture, const Matrix& dev) {
  // Column lengths keep the scale right under rotation; 1.23456 becomes 1.235.
  return {picture, std::round(std::hypot(dev.a, dev.b) * 1000) / 1000, std::round(std::hypot(dev.c, dev.d) * 1000) / 1000};
}

}  // namespace

std::vector<PictureFill> pictureFillsOf(const Sketch& g, const Matrix& at) {
  std::vector<PictureFill> fills;
  for (const Sketch::Batch& b : g.plan())
    if (b.fill == Sketch::Batch::Fill::Picture && Sketch::paints(b.fillPath))
      if (auto* picture = dynamic_cast<RasterPicture*>(b.picture.get())) fills.push_back(fillAt(picture, at * b.matrix));
  return fills;
}

void drawSketch(cairo_t* cr, const Sketch& g, double alpha, bool opaque, const FillRaster* rasterFor) {
  if (g.empty()) return;
  using Batch = Sketch::Batch;
  cairo_save(cr);
  for (const Batch& b : g.plan()) {
    if (b.fill != Batch::Fill::None && Sketch::paints(b.fillPath)) {
      cairo_new_path(cr);
      tracePath(cr, b.fillPath);
      // Governs cairo_clip below as well as cairo_fill.
      cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
      if (b.fill == Batch::Fill::Solid) {
        double a = opaque ? 1 : alpha * b.color.alpha;
        cairo_set_source_rgba(cr, b.color.r(), b.color.g(), b.color.b(), a);
        cairo_fill(cr);
      } else if (auto* picture = dynamic_cast<RasterPicture*>(b.picture.get())) {
        // The picture's raster at the device scale it is seen at.
        cairo_matrix_t cm;
        cairo_get_matrix(cr, &cm);
        PictureFill fill = fillAt(picture, Matrix{cm.xx, cm.yx, cm.xy, cm.yy, cm.x0, cm.y0} * b.matrix);
        double sx = fill.sx, sy = fill.sy;
        cairo_surface_t* raster = nullptr;
        // A scale under 0.0005 rounds to 0 and asks for no raster.
        if (sx > 0 && sy > 0) raster = rasterFor ? (*rasterFor)(fill) : picture->rasterAt(sx, sy);
        if (raster && b.matrix.determinant() != 0) {
          cairo_pattern_t* pat = cairo_pattern_create_for_surface(raster);
          // User space to picture units, then to raster pixels: with a fill moved by 10 and a
          // scale of 2, x = 15 becomes 5, then 10.
          Matrix toPattern = Matrix::scaling(sx, sy) * b.matrix.inverted();
          cairo_matrix_t pm;
          cairo_matrix_init(&pm, toPattern.a, toPattern.b, toPattern.c, toPattern.d, toPattern.tx,
                            toPattern.ty);
          cairo_pattern_set_matrix(pat, &pm);
          cairo_pattern_set_extend(pat, CAIRO_EXTEND_PAD);
          cairo_pattern_set_filter(pat, CAIRO_FILTER_GOOD);
          cairo_set_source(cr, pat);
          if (alpha < 1 && !opaque) {
            // cairo_fill takes no alpha, so the path becomes a clip; the restore drops it before
            // the strokes.
            cairo_save(cr);
            cairo_clip(cr);
            cairo_paint_with_alpha(cr, alpha);
            cairo_restore(cr);
          } else {
            cairo_fill(cr);
          }
          cairo_pattern_destroy(pat);
        }
      }
      // cairo_restore does not bring back the path, so one left by a skipped fill would reach the
      // caller.
      cairo_new_path(cr);
    }
    for (const Sketch::StrokeRun& run : b.strokes) {
      cairo_new_path(cr);
      tracePath(cr, run.segs);
      setStrokeStyle(cr, run.style);
      const Color& c = run.style.color;
      cairo_set_source_rgba(cr, c.r(), c.g(), c.b(), opaque ? 1 : alpha * c.alpha);
      cairo_stroke(cr);
    }
  }
  cairo_restore(cr);
}

}  // namespace lk
