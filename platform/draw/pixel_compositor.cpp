#include "pixel_compositor.h"

#include <algorithm>

namespace lk {

namespace {

// Past this many pixels an area is shared among the band threads: a turned picture costs pixman a
// few nanoseconds a pixel, so a swinging sign at 1920 x 1080 is milliseconds of one core.
constexpr long long kBandedPixels = 128 * 1024;
constexpr int kBandRows = 64;  // the least rows a band is given

}  // namespace

void PixelCompositor::drawArea(const PixelRect& area, size_t first, bool hidden, cairo_surface_t* target) {
  const auto& shown = damage_.shown();
  unsigned char* data = cairo_image_surface_get_data(target);
  int stride = cairo_image_surface_get_stride(target), width = cairo_image_surface_get_width(target);
  int bands = static_cast<long long>(area.width) * area.height >= kBandedPixels
                  ? std::clamp(area.height / kBandRows, 1, kBands)
                  : 1;
  std::vector<int> painted(bands, 0);
  if (bands > 1 && !bands_) bands_ = std::make_unique<BandPool>(kBands - 1);
  auto paint = [&](int band) {
    int y0 = area.y + area.height * band / bands, y1 = area.y + area.height * (band + 1) / bands;
    // Rows of the target of their own, so that each thread draws on a surface of its own.
    cairo_surface_t* rows = cairo_image_surface_create_for_data(data + static_cast<size_t>(y0) * stride,
                                                                CAIRO_FORMAT_RGB24, width, y1 - y0, stride);
    cairo_t* cr = cairo_create(rows);
    cairo_rectangle(cr, area.x, 0, area.width, y1 - y0);
    cairo_clip(cr);
    if (!hidden) {
      cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
      cairo_set_source_rgb(cr, 0, 0, 0);
      cairo_paint(cr);
      cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    }
    PixelRect mine{area.x, y0, area.width, y1 - y0};
    for (size_t i = first; i < shown.size(); ++i) {
      if (intersection(shown[i].reach, mine).isEmpty()) continue;
      DrawQuad q = shown[i].quad;
      q.matrix = Matrix::translation(0, -y0) * q.matrix;
      if (q.clip) q.clip->y -= y0;
      paintQuad(cr, q);
      ++painted[band];
    }
    cairo_destroy(cr);
    cairo_surface_finish(rows);
    cairo_surface_destroy(rows);
  };
  if (bands > 1)
    bands_->run(bands, paint);
  else
    paint(0);
  for (int n : painted) stats_.quads += n;
}

void PixelCompositor::draw(const DrawList& list, cairo_surface_t* target) {
  stats_ = {};
  areas_ = damage_.update(list);
  if (areas_.empty()) return;
  cairo_surface_flush(target);
  for (const PixelRect& area : areas_) {
    bool hidden = false;
    size_t first = damage_.firstSeen(area, &hidden);
    drawArea(area, first, hidden, target);
    stats_.redrawn += static_cast<long long>(area.width) * area.height;
  }
  cairo_surface_mark_dirty(target);
}

}  // namespace lk
