#include "pixel_compositor.h"

#include <algorithm>
#include <cmath>

#include "turned_quad.h"

namespace lk {

namespace {

// An area is shared among the band threads only where drawing it would take one core several
// milliseconds: waking them and splitting the work costs time of its own, and a frame's time on
// every core is what the player's battery pays. The work is counted in pixels copied; a filtered
// (scaled or turned) pixel counts as this many.
constexpr long long kFilteredWork = 4;
constexpr long long kBandedWork = 16LL * 1024 * 1024;  // some 8 ms of one core
constexpr int kBandRows = 64;  // the least rows a band is given
constexpr long long kStripBytes = 256 * 1024;  // a strip's pixels, well within a core's own cache
constexpr int kLeastStripRows = 16;

}  // namespace

void PixelCompositor::drawArea(const PixelRect& area, size_t first, bool hidden, cairo_surface_t* target) {
  const auto& shown = damage_.shown();
  unsigned char* data = cairo_image_surface_get_data(target);
  int stride = cairo_image_surface_get_stride(target), width = cairo_image_surface_get_width(target);
  long long work = 0;
  for (size_t i = first; i < shown.size(); ++i) {
    PixelRect part = intersection(shown[i].reach, area);
    if (part.isEmpty()) continue;
    work += static_cast<long long>(part.width) * part.height * (shown[i].quad.smooth ? kFilteredWork : 1);
    if (isTurned(shown[i].quad)) prepareTurned(shown[i].quad.raster);
  }
  int bands = work >= kBandedWork ? std::clamp(area.height / kBandRows, 1, kBands) : 1;
  stats_.bands = std::max(stats_.bands, bands);
  std::vector<int> painted(bands, 0);
  if (bands > 1 && !bands_) bands_ = std::make_unique<BandPool>(kBands - 1);
  // A band is drawn a strip of rows at a time, every quad of a strip before the next, so that the
  // strip's pixels stay in the core's cache from one quad to the next: drawn quad by quad over the
  // whole area, a swinging sign's area was read back from memory for every quad.
  const int stripRows = std::max(kLeastStripRows, static_cast<int>(kStripBytes / (4LL * std::max(area.width, 1))));
  auto paint = [&](int band) {
    int y0 = area.y + area.height * band / bands, y1 = area.y + area.height * (band + 1) / bands;
    std::vector<char> drawn(shown.size() - first, 0);
    for (int s0 = y0; s0 < y1; s0 += stripRows) {
      int s1 = std::min(y1, s0 + stripRows);
      // Rows of the target of their own, so that each thread draws on a surface of its own.
      cairo_surface_t* rows = cairo_image_surface_create_for_data(data + static_cast<size_t>(s0) * stride,
                                                                  CAIRO_FORMAT_RGB24, width, s1 - s0, stride);
      cairo_t* cr = cairo_create(rows);
      cairo_rectangle(cr, area.x, 0, area.width, s1 - s0);
      cairo_clip(cr);
      if (!hidden) {
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
      }
      PixelRect strip{area.x, s0, area.width, s1 - s0};
      for (size_t i = first; i < shown.size(); ++i) {
        PixelRect part = intersection(shown[i].reach, strip);
        if (part.isEmpty()) continue;
        drawn[i - first] = 1;
        if (isTurned(shown[i].quad)) {
          // In device pixels, so that a strip draws what the whole frame would.
          cairo_surface_flush(rows);
          paintTurned(data, stride, part, shown[i].quad);
          cairo_surface_mark_dirty(rows);
          continue;
        }
        DrawQuad q = shown[i].quad;
        q.matrix = Matrix::translation(0, -s0) * q.matrix;
        if (q.clip) q.clip->y -= s0;
        // The quad that hides the area is copied, not blended.
        bool copied = hidden && i == first;
        if (copied) cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        paintQuad(cr, q);
        if (copied) cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
      }
      cairo_destroy(cr);
      cairo_surface_finish(rows);
      cairo_surface_destroy(rows);
    }
    painted[band] = static_cast<int>(std::count(drawn.begin(), drawn.end(), 1));
  };
  if (bands > 1)
    bands_->run(bands, paint);
  else
    paint(0);
  for (int n : painted) stats_.quads += n;
}

bool PixelCompositor::drawTurnedOver(const PixelRect& area, size_t first, cairo_surface_t* target) {
  const auto& shown = damage_.shown();
  // What lies under is one picture on whole pixels at its own size, so that a pixel of it is copied.
  const DrawQuad& under = shown[first].quad;
  const Matrix& m = under.matrix;
  if (m.a != 1 || m.d != 1 || m.b != 0 || m.c != 0 || m.tx != std::round(m.tx) || m.ty != std::round(m.ty) ||
      std::abs(m.tx) > 1e6 || std::abs(m.ty) > 1e6)
    return false;
  size_t turned = shown.size();
  for (size_t i = first + 1; i < shown.size(); ++i)
    if (!intersection(shown[i].reach, area).isEmpty()) {
      if (turned != shown.size()) return false;
      turned = i;
    }
  if (turned == shown.size() || !isTurned(shown[turned].quad)) return false;
  cairo_surface_flush(under.raster);
  Underlay below{cairo_image_surface_get_data(under.raster), cairo_image_surface_get_stride(under.raster),
                 static_cast<int>(m.tx), static_cast<int>(m.ty)};
  paintTurnedOver(cairo_image_surface_get_data(target), cairo_image_surface_get_stride(target), area,
                  shown[turned].quad, below);
  stats_.quads += 2;
  return true;
}

void PixelCompositor::draw(const DrawList& list, cairo_surface_t* target) {
  stats_ = {};
  areas_ = damage_.update(list);
  if (areas_.empty()) return;
  cairo_surface_flush(target);
  for (const PixelRect& area : areas_) {
    bool hidden = false;
    size_t first = damage_.firstSeen(area, &hidden);
    if (!hidden || !drawTurnedOver(area, first, target)) drawArea(area, first, hidden, target);
    stats_.redrawn += static_cast<long long>(area.width) * area.height;
  }
  cairo_surface_mark_dirty(target);
}

}  // namespace lk
