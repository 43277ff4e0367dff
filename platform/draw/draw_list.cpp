/*
 * Holds a frame's quads, with one cairo reference for each entry, and plays them onto a cairo
 * context in list order, so that later quads lie over earlier ones. Each quad is first offered to
 * a routine that writes turned quads straight into an image's pixels; where that declines, cairo
 * draws it. Quad matrices and clips are in device pixels, so both ways set the context's own
 * matrix aside.
 */
#include "draw_list.h"

#include <algorithm>
#include <cmath>

#include "frame_damage.h"
#include "turned_quad.h"

namespace lk {

DrawList& DrawList::operator=(DrawList&& o) noexcept {
  if (this != &o) {
    // Gives back the references held so far; those of the other list come over with its entries
    // and are not counted again.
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

void DrawList::insert(size_t index, const DrawQuad& q) {
  if (!q.raster) return;
  cairo_surface_reference(q.raster);
  // An index past the end appends: 9 in a list of 3 becomes 3.
  quads_.insert(quads_.begin() + static_cast<long>(std::min(index, quads_.size())), q);
}

void DrawList::clear() {
  // A raster used by two quads was referenced twice and is released twice.
  for (auto& q : quads_) cairo_surface_destroy(q.raster);
  quads_.clear();
}

namespace {

// Paints a turned quad straight into an image target's pixels, within cr's clip; false where the
// target or its clip is not such (cairo draws it then).
bool paintTurnedInto(cairo_t* cr, const DrawQuad& q) {
  cairo_surface_t* target = cairo_get_target(cr);
  if (!isTurned(q) || cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) return false;
  cairo_format_t format = cairo_image_surface_get_format(target);
  if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return false;
  double ox = 0, oy = 0;
  cairo_surface_get_device_offset(target, &ox, &oy);
  // With an offset, device coordinates no longer match the places of pixels in the image data.
  if (ox != 0 || oy != 0) return false;
  cairo_save(cr);
  // cairo reports the clip in user space; under the identity matrix it comes in device pixels.
  cairo_identity_matrix(cr);
  cairo_rectangle_list_t* clips = cairo_copy_clip_rectangle_list(cr);
  cairo_restore(cr);
  bool done = clips->status == CAIRO_STATUS_SUCCESS;
  for (int i = 0; done && i < clips->num_rectangles; ++i) {
    const cairo_rectangle_t& r = clips->rectangles[i];
    // A clip edge at 10.5 cannot be kept by a whole-pixel rectangle, so such a clip is left to
    // cairo.
    for (double v : {r.x, r.y, r.width, r.height}) done = done && v == std::round(v) && std::abs(v) < 1e9;
  }
  if (done) {
    PixelRect bounds{0, 0, cairo_image_surface_get_width(target), cairo_image_surface_get_height(target)};
    if (q.clip) bounds = intersection(bounds, *q.clip);
    // cairo has to finish its pending drawing before its pixels are written directly, and to be
    // told afterwards that they changed.
    cairo_surface_flush(target);
    unsigned char* pixels = cairo_image_surface_get_data(target);
    int stride = cairo_image_surface_get_stride(target);
    for (int i = 0; i < clips->num_rectangles; ++i) {
      const cairo_rectangle_t& r = clips->rectangles[i];
      PixelRect rect{static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.width), static_cast<int>(r.height)};
      paintTurned(pixels, stride, intersection(bounds, rect), q);
    }
    cairo_surface_mark_dirty(target);
  }
  cairo_rectangle_list_destroy(clips);
  return done;
}

}  // namespace

void paintQuad(cairo_t* cr, const DrawQuad& q) {
  if (q.clip && q.clip->isEmpty()) return;
  if (paintTurnedInto(cr, q)) return;
  cairo_save(cr);
  cairo_identity_matrix(cr);
  if (q.clip) {
    // Clipped before the quad's matrix is set, since the clip is in device pixels and would
    // otherwise be transformed too.
    cairo_rectangle(cr, q.clip->x, q.clip->y, q.clip->width, q.clip->height);
    cairo_clip(cr);
  }
  cairo_matrix_t cm;
  cairo_matrix_init(&cm, q.matrix.a, q.matrix.b, q.matrix.c, q.matrix.d, q.matrix.tx, q.matrix.ty);
  cairo_set_matrix(cr, &cm);
  // The source is fixed to the matrix in force at this call, so the quad's matrix has to be set
  // first.
  cairo_set_source_surface(cr, q.raster, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), q.smooth ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
  cairo_paint_with_alpha(cr, q.alpha);
  cairo_restore(cr);
}

void paintDrawList(cairo_t* cr, const DrawList& list) {
  for (const DrawQuad& q : list.quads()) paintQuad(cr, q);
}

}  // namespace lk
