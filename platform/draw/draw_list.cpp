#include "draw_list.h"

namespace lk {

DrawList& DrawList::operator=(DrawList&& o) noexcept {
  if (this != &o) {
    clear();
    quads_ = std::move(o.quads_);
    o.quads_.clear();
    width_ = o.width_;
    height_ = o.height_;
  }
  return *this;
}

void DrawList::add(const DrawQuad& q) {
  if (!q.raster) return;
  cairo_surface_reference(q.raster);
  quads_.push_back(q);
}

void DrawList::clear() {
  for (auto& q : quads_) cairo_surface_destroy(q.raster);
  quads_.clear();
}

void paintQuad(cairo_t* cr, const DrawQuad& q) {
  if (q.clip && q.clip->isEmpty()) return;
  cairo_save(cr);
  cairo_identity_matrix(cr);
  if (q.clip) {
    cairo_rectangle(cr, q.clip->x, q.clip->y, q.clip->width, q.clip->height);
    cairo_clip(cr);
  }
  cairo_matrix_t cm;
  cairo_matrix_init(&cm, q.matrix.a, q.matrix.b, q.matrix.c, q.matrix.d, q.matrix.tx, q.matrix.ty);
  cairo_set_matrix(cr, &cm);
  cairo_set_source_surface(cr, q.raster, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), q.smooth ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
  cairo_paint_with_alpha(cr, q.alpha);
  cairo_restore(cr);
}

void paintDrawList(cairo_t* cr, const DrawList& list) {
  for (const DrawQuad& q : list.quads()) paintQuad(cr, q);
}

}  // namespace lk
