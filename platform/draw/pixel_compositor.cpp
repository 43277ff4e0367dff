#include "pixel_compositor.h"

namespace lk {

void PixelCompositor::draw(const DrawList& list, cairo_surface_t* target) {
  stats_ = {};
  std::vector<PixelRect> areas = damage_.update(list);
  if (areas.empty()) return;
  int w = list.width(), h = list.height();
  const auto& shown = damage_.shown();
  cairo_t* cr = cairo_create(target);
  for (const PixelRect& area : areas) {
    cairo_save(cr);
    cairo_rectangle(cr, area.x, area.y, area.width, area.height);
    cairo_clip(cr);
    // What lies under the topmost quad that hides the whole area is never seen.
    size_t first = 0;
    bool hidden = false;
    for (size_t i = shown.size(); i-- > 0 && !hidden;)
      if (hides(shown[i].quad, area, w, h)) first = i, hidden = true;
    if (!hidden) {
      cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
      cairo_set_source_rgb(cr, 0, 0, 0);
      cairo_paint(cr);
      cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    }
    for (size_t i = first; i < shown.size(); ++i) {
      if (intersection(shown[i].reach, area).isEmpty()) continue;
      paintQuad(cr, shown[i].quad);
      ++stats_.quads;
    }
    cairo_restore(cr);
    stats_.redrawn += static_cast<long long>(area.width) * area.height;
  }
  cairo_destroy(cr);
  cairo_surface_flush(target);
}

}  // namespace lk
