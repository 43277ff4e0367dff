/*
 * Compares a new frame's quads with those of the frame before and turns the differences into a few
 * rectangles to draw again. A quad's reach is rounded outward so that no touched pixel is missed,
 * while its cover is given only where it is exact, since whatever lies under it may be skipped.
 * update() stores the frame it is given, and firstSeen() answers for that stored frame, so it
 * belongs after update(). Stored frames hold references on their rasters, which lets a raster's
 * address stand for its pixels when quads are compared.
 */
#include "frame_damage.h"

#include <algorithm>
#include <cmath>

namespace lk {

namespace {

// Forgives the rounding that matrix arithmetic leaves: 2.9999999999 still counts as the whole
// number 3.
bool near(double v, double to) { return std::abs(v - to) < 1e-9; }
bool whole(double v) { return near(v, std::round(v)); }

// The opacity worked out for a raster: 1 opaque, 2 not.
const cairo_user_data_key_t kOpacityKey{};

}  // namespace

PixelRect intersection(const PixelRect& a, const PixelRect& b) {
  int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  int x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
  // Rectangles that only touch share nothing: x 0 to 10 and x 10 to 15 give x0 = x1 = 10, so
  // empty.
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

PixelRect unionOf(const PixelRect& a, const PixelRect& b) {
  // An empty rectangle is passed over, so that its origin does not stretch the union; a union can
  // thus be built up from a default one.
  if (a.isEmpty()) return b;
  if (b.isEmpty()) return a;
  int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  int x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
  return {x0, y0, x1 - x0, y1 - y0};
}

bool covers(const PixelRect& outer, const PixelRect& inner) {
  return !outer.isEmpty() && outer.x <= inner.x && outer.y <= inner.y &&
         outer.x + outer.width >= inner.x + inner.width && outer.y + outer.height >= inner.y + inner.height;
}

PixelRect reachOf(const DrawQuad& q, int width, int height) {
  double w = cairo_image_surface_get_width(q.raster), h = cairo_image_surface_get_height(q.raster);
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  for (Point corner : {Point{0, 0}, Point{w, 0}, Point{0, h}, Point{w, h}}) {
    Point p = q.matrix.apply(corner);
    // min and max keep their first argument when the second is not a number, so if no corner gives
    // a number the bounds stay inverted and the test below catches them.
    x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  }
  if (!(x0 <= x1 && y0 <= y1)) return {};  // not a number
  // Clamped before the cast, because a double out of int's range has no defined conversion; at 1e9
  // either way, the width still fits an int.
  auto at = [](double v) { return static_cast<int>(std::clamp(v, -1e9, 1e9)); };
  // Corners from x 10.2 to 20.5 give a left edge of 9 and a right edge of 22, so a width of 13.
  PixelRect r{at(std::floor(x0)) - 1, at(std::floor(y0)) - 1, 0, 0};
  r.width = at(std::ceil(x1)) + 1 - r.x;
  r.height = at(std::ceil(y1)) + 1 - r.y;
  r = intersection(r, PixelRect{0, 0, width, height});
  return q.clip ? intersection(r, *q.clip) : r;
}

PixelRect coverOf(const DrawQuad& q, int width, int height) {
  const Matrix& m = q.matrix;
  if (!near(m.b, 0) || !near(m.c, 0)) return {};
  double w = cairo_image_surface_get_width(q.raster), h = cairo_image_surface_get_height(q.raster);
  // A negative scale mirrors the raster, so the edges are sorted: a = -1, w = 50 and tx = 50 span
  // 0 to 50.
  double x0 = std::min(m.tx, m.tx + m.a * w), x1 = std::max(m.tx, m.tx + m.a * w);
  double y0 = std::min(m.ty, m.ty + m.d * h), y1 = std::max(m.ty, m.ty + m.d * h);
  if (!whole(x0) || !whole(x1) || !whole(y0) || !whole(y1)) return {};
  auto at = [](double v) { return static_cast<int>(std::clamp(std::round(v), -1e9, 1e9)); };
  PixelRect r{at(x0), at(y0), at(x1) - at(x0), at(y1) - at(y0)};
  r = intersection(r, PixelRect{0, 0, width, height});
  return q.clip ? intersection(r, *q.clip) : r;
}

bool rasterIsOpaque(cairo_surface_t* raster) {
  // Null means not worked out yet, which is why "not opaque" is kept as 2 and not as 0.
  if (auto known = reinterpret_cast<intptr_t>(cairo_surface_get_user_data(raster, &kOpacityKey))) return known == 1;
  bool opaque = cairo_image_surface_get_format(raster) == CAIRO_FORMAT_RGB24;
  if (!opaque) {
    cairo_surface_flush(raster);
    const unsigned char* data = cairo_image_surface_get_data(raster);
    int w = cairo_image_surface_get_width(raster), h = cairo_image_surface_get_height(raster);
    int stride = cairo_image_surface_get_stride(raster);
    // The alphas are ANDed together, so one pixel below 0xFF spoils the result and the scan stops
    // after its row. A raster without data counts as not opaque.
    uint32_t every = data ? 0xFF : 0;
    for (int y = 0; y < h && every == 0xFF; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
      for (int x = 0; x < w; ++x) every &= row[x] >> 24;
    }
    opaque = every == 0xFF;
  }
  knowRasterOpacity(raster, opaque);
  return opaque;
}

void knowRasterOpacity(cairo_surface_t* raster, bool opaque) {
  // The pointer is really a number, so there is nothing for cairo to free.
  cairo_surface_set_user_data(raster, &kOpacityKey, reinterpret_cast<void*>(intptr_t(opaque ? 1 : 2)), nullptr);
}

bool hides(const DrawQuad& q, const PixelRect& area, int width, int height) {
  // The opacity test comes last, as it may have to read the whole raster.
  return q.alpha >= 1 && covers(coverOf(q, width, height), area) && rasterIsOpaque(q.raster);
}

bool FrameDamage::Shown::operator==(const Shown& o) const {
  // The reach is left out: it follows from the quad and the target size, and frames are compared
  // only at equal sizes.
  return quad.raster == o.quad.raster && quad.matrix == o.quad.matrix && quad.alpha == o.quad.alpha &&
         quad.smooth == o.quad.smooth && quad.clip == o.quad.clip;
}

size_t FrameDamage::firstSeen(const PixelRect& area, bool* hidden) const {
  *hidden = false;
  // Goes from the top down, as later quads are drawn over earlier ones.
  for (size_t i = shown_.size(); i-- > 0;)
    if (hides(shown_[i].quad, area, width_, height_)) {
      *hidden = true;
      return i;
    }
  return 0;
}

void FrameDamage::forget() {
  for (Shown& s : shown_) cairo_surface_destroy(s.quad.raster);
  shown_.clear();
  // No real target has this size, so the next update takes the branch that draws everything.
  width_ = height_ = -1;
}

std::vector<PixelRect> FrameDamage::update(const DrawList& list) {
  std::vector<Shown> now;
  now.reserve(list.quads().size());
  for (const DrawQuad& q : list.quads()) {
    if (q.clip && q.clip->isEmpty()) continue;
    PixelRect reach = reachOf(q, list.width(), list.height());
    // A quad that shows nothing is not stored, so its moving about off the target causes no
    // redraw.
    if (reach.isEmpty()) continue;
    cairo_surface_reference(q.raster);  // so that a raster's address always names the same pixels
    now.push_back({q, reach});
  }
  std::vector<PixelRect> areas;
  if (width_ != list.width() || height_ != list.height()) {
    areas = {PixelRect{0, 0, list.width(), list.height()}};
  } else {
    const std::vector<Shown>& before = shown_;
    // Equal runs at both ends are skipped, which keeps the pairwise search below to the middle:
    // from A B C D to A X C D, only B is held against X. The tail may not run into the head: from
    // A A to A, the second A counts as gone.
    size_t n0 = before.size(), n1 = now.size(), head = 0, tail = 0;
    while (head < n0 && head < n1 && before[head] == now[head]) ++head;
    while (tail < n0 - head && tail < n1 - head && before[n0 - 1 - tail] == now[n1 - 1 - tail]) ++tail;
    std::vector<char> matched(n1, 0);
    std::vector<size_t> order, matchedBefore;  // the matches' places in `now`, in the order of `before`
    for (size_t i = head; i < n0 - tail; ++i) {
      bool found = false;
      for (size_t j = head; j < n1 - tail && !found; ++j)
        if (!matched[j] && before[i] == now[j]) {
          // Each new quad is matched once, so duplicates pair off one to one and a surplus copy is
          // still noticed.
          matched[j] = 1;
          order.push_back(j);
          matchedBefore.push_back(i);
          found = true;
        }
      if (!found) areas.push_back(before[i].reach);
    }
    for (size_t j = head; j < n1 - tail; ++j)
      if (!matched[j]) areas.push_back(now[j].reach);
    // From A B to B A both quads match, at places 1 and 0: not ascending, so the stacking changed
    // and the matched quads' areas are drawn again.
    if (!std::is_sorted(order.begin(), order.end()))
      for (size_t i : matchedBefore) areas.push_back(before[i].reach);
    std::erase_if(areas, [](const PixelRect& r) { return r.isEmpty(); });
    // Starts over after each merge, because the larger rectangle may now overlap one already
    // passed. In the end no two areas overlap.
    for (bool merged = true; merged;) {
      merged = false;
      for (size_t i = 0; i < areas.size() && !merged; ++i)
        for (size_t j = i + 1; j < areas.size() && !merged; ++j)
          if (!intersection(areas[i], areas[j]).isEmpty()) {
            areas[i] = unionOf(areas[i], areas[j]);
            areas.erase(areas.begin() + static_cast<long>(j));
            merged = true;
          }
    }
    constexpr size_t kMostAreas = 8;
    // Nine or more separate areas become their one bounding rectangle.
    if (areas.size() > kMostAreas) {
      PixelRect all;
      for (const PixelRect& r : areas) all = unionOf(all, r);
      areas = {all};
    }
  }
  // Comes after the comparison, which reads shown_ through `before`; the new quads already hold
  // their own references.
  forget();
  shown_ = std::move(now);
  width_ = list.width();
  height_ = list.height();
  return areas;
}

}  // namespace lk
