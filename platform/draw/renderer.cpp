#include "renderer.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "frame_damage.h"
#include "raster_picture.h"
#include "runtime.h"
#include "sketch_painter.h"
#include "text_layout.h"

namespace lk {

namespace {

void setMatrix(cairo_t* cr, const Matrix& m) {
  cairo_matrix_t cm;
  cairo_matrix_init(&cm, m.a, m.b, m.c, m.d, m.tx, m.ty);
  cairo_set_matrix(cr, &cm);
}

// Device scale of a transform, kept to the raster cache's grain of 1/1000.
double roundedScale(double x, double y) {
  return std::round(std::hypot(x, y) * 1000) / 1000;
}

// One box-blur pass of the given radius along rows (step 1) or columns (step stride) of an A8 image.
void boxBlur(unsigned char* data, int w, int h, int stride, int radius, bool horizontal) {
  if (radius <= 0) return;
  int length = horizontal ? w : h, lines = horizontal ? h : w;
  int step = horizontal ? 1 : stride, lineStep = horizontal ? stride : 1;
  std::vector<unsigned char> line(length);
  int window = 2 * radius + 1;
  for (int l = 0; l < lines; ++l) {
    unsigned char* p = data + l * lineStep;
    for (int i = 0; i < length; ++i) line[i] = p[i * step];
    int sum = 0;
    for (int i = -radius; i <= radius; ++i) sum += (i >= 0 && i < length) ? line[i] : 0;
    for (int i = 0; i < length; ++i) {
      p[i * step] = static_cast<unsigned char>((sum + window / 2) / window);
      int out = i - radius, in = i + radius + 1;
      if (out >= 0) sum -= line[out];
      if (in < length) sum += line[in];
    }
  }
}

// A width x height ARGB surface whose pixels are not cleared, or nullptr: for a shape painted later by
// a thread that clears them first. Cleared here, a jigsaw's forty pieces took the frame's thread
// three milliseconds before any of them was painted.
cairo_surface_t* unclearedSurface(int width, int height) {
  int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
  if (stride <= 0) return nullptr;
  void* pixels = std::malloc(static_cast<size_t>(stride) * height);
  if (!pixels) return nullptr;
  cairo_surface_t* s =
      cairo_image_surface_create_for_data(static_cast<unsigned char*>(pixels), CAIRO_FORMAT_ARGB32, width, height, stride);
  static const cairo_user_data_key_t kPixels{};
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_set_user_data(s, &kPixels, pixels, std::free) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    std::free(pixels);
    return nullptr;
  }
  return s;
}

// Largest side of an off-screen glow picture, in pixels.
constexpr int kMaxGlowSide = 4096;

}  // namespace

struct Renderer::TextLayout {
  ~TextLayout() {
    if (layout) g_object_unref(layout);
  }
  std::weak_ptr<const DisplayObject> owner;  // tells a new field at the same address from the old one
  uint64_t revision = 0;
  PangoLayout* layout = nullptr;
  double offsetX = 0;
  bool used = false;
};

struct Renderer::Shape {
  ~Shape() {
    if (surface) cairo_surface_destroy(surface);
  }
  std::weak_ptr<const DisplayObject> owner;
  uint64_t revision = 0;
  bool focused = false;
  Matrix matrix;   // the transform it was rasterised under
  bool whole = true;  // all of it; otherwise only the part that was visible, at that very place
  bool turned = false;  // drawn upright under `matrix` (its scale alone), to be placed turned
  bool uprightBefore = false;  // turned, but placed upright in the last frame
  cairo_surface_t* surface = nullptr;
  int x = 0, y = 0;  // its device position under matrix
  bool used = false;
};

struct Renderer::Flat {
  ~Flat() {
    if (surface) cairo_surface_destroy(surface);
  }
  std::weak_ptr<const DisplayObject> owner;
  double sx = 0, sy = 0;  // the upright scale its parts are listed at
  DrawList parts;         // what it is composed of, in those upright pixels
  PixelRect rect;         // where its raster lies among them
  cairo_surface_t* surface = nullptr;
  bool used = false;
};

struct Renderer::KeptGlow {
  ~KeptGlow() {
    if (coloured) cairo_surface_destroy(coloured);
  }
  std::weak_ptr<const DisplayObject> owner;
  GlowFilter filter;
  Matrix local, m;  // the object's own transform and its whole one
  Rect visible;
  DrawList parts;   // what the object listed, at an alpha of 1
  cairo_surface_t* coloured = nullptr;
  int x = 0, y = 0;
  bool used = false;
};

void Renderer::render(cairo_t* cr, const DisplayObject& root, const Matrix& base) {
  if (!root.visible() || root.alpha() <= 0) return;
  beginFrameIfNew();
  bool isStage = dynamic_cast<const Stage*>(&root) != nullptr;
  cairo_save(cr);
  drawTree(cr, root, isStage ? base : base * root.localMatrix(), root.alpha(), {});
  cairo_restore(cr);
}

void Renderer::renderObject(cairo_t* cr, const DisplayObject& obj, const Matrix& m, RenderOptions options) {
  double alpha = 1;
  if (!options.ignoreRootAlpha) {
    if (!obj.visible() || obj.alpha() <= 0) return;
    alpha = obj.alpha();
  }
  if (options.opaquePaint) alpha = 1;
  beginFrameIfNew();
  cairo_save(cr);
  // An off-screen draw of an object takes its shape, not its own filter.
  drawTree(cr, obj, m, alpha, options, !options.ignoreRootAlpha);
  cairo_restore(cr);
}

void Renderer::endFrame() {
  for (auto& b : budgets_) b->endFrame();
  budgets_.clear();
  lastScale_ = std::move(thisScale_);
  thisScale_.clear();
  std::erase_if(textLayouts_, [](const auto& entry) { return !entry.second->used; });
  for (auto& [key, entry] : textLayouts_) entry->used = false;
  std::erase_if(shapes_, [](const auto& entry) { return !entry.second || !entry.second->used; });
  for (auto& [key, entry] : shapes_) entry->used = false;
  std::erase_if(flats_, [](const auto& entry) { return !entry.second || !entry.second->used; });
  for (auto& [key, entry] : flats_) entry->used = false;
  std::erase_if(glows_, [](const auto& entry) { return !entry.second || !entry.second->used; });
  for (auto& [key, entry] : glows_) entry->used = false;
  frameEnded_ = true;
}

void Renderer::beginFrameIfNew() {
  if (!frameEnded_) return;
  frameEnded_ = false;
  stats_ = {};
}

void Renderer::drawTree(cairo_t* cr, const DisplayObject& obj, const Matrix& m, double alpha, RenderOptions o,
                        bool withGlow) {
  if (m.determinant() == 0) return;  // squashed flat: nothing shows
  bool clipped = obj.clipRect().has_value();
  if (clipped) {
    const Rect& r = *obj.clipRect();
    cairo_save(cr);
    setMatrix(cr, m);
    cairo_new_path(cr);
    cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    cairo_clip(cr);
  }
  if (withGlow && obj.glow()) drawGlow(cr, obj, m, alpha, o);
  drawContent(cr, obj, m, alpha, o);
  for (const auto& child : obj.children()) {
    if (!child->visible()) continue;
    double a = o.opaquePaint ? 1 : alpha * child->alpha();
    if (a <= 0) continue;
    drawTree(cr, *child, m * child->localMatrix(), a, o);
  }
  if (clipped) cairo_restore(cr);
}

void Renderer::drawContent(cairo_t* cr, const DisplayObject& obj, const Matrix& m, double alpha,
                           RenderOptions o) {
  if (const Sketch* g = obj.sketchIfAny(); g && !g->empty()) {
    cairo_save(cr);
    setMatrix(cr, m);
    drawSketch(cr, *g, alpha, o.opaquePaint);
    cairo_restore(cr);
  }
  if (auto* pic = dynamic_cast<const Picture*>(&obj))
    drawPicture(cr, *pic, m, alpha, o);
  else if (auto* field = dynamic_cast<const TextBox*>(&obj))
    drawText(cr, *field, m, alpha, o);
}

cairo_surface_t* Renderer::pictureRaster(const Picture& pic, const Matrix& m, const Rect& visible, double* rsx,
                                         double* rsy) {
  // Only the drawing library's own pictures have rasters to draw.
  auto* asset = dynamic_cast<RasterPicture*>(pic.asset());
  if (!asset || asset->failed()) return nullptr;
  if (const auto& b = asset->budget(); b && std::find(budgets_.begin(), budgets_.end(), b) == budgets_.end())
    budgets_.push_back(b);
  double sx = roundedScale(m.a, m.b), sy = roundedScale(m.c, m.d);
  if (!(sx > 0 && sy > 0)) return nullptr;
  // A picture outside the visible area costs no raster.
  if (!m.mapRect(pic.contentBounds()).intersects(visible)) return nullptr;
  std::pair<double, double> scale{sx, sy};
  thisScale_[&pic] = scale;
  auto last = lastScale_.find(&pic);
  bool settled = last == lastScale_.end() || last->second == scale;
  // A turned picture is resampled anyway: a raster within 1/32 octave of its scale serves, so that the
  // per cent or so a turn changes the scale by under an uneven stretch draws nothing anew.
  if (m.b != 0 || m.c != 0) {
    double nx = 0, ny = 0;
    cairo_surface_t* close = asset->nearestRaster(sx, sy, &nx, &ny);
    if (close && std::abs(std::log2(nx / sx)) <= 1.0 / 32 && std::abs(std::log2(ny / sy)) <= 1.0 / 32) {
      *rsx = nx, *rsy = ny;
      ++stats_.pictures;
      return close;
    }
  }

  *rsx = sx, *rsy = sy;
  cairo_surface_t* raster = nullptr;
  // While the scale moves, a raster already made stands in, if it is not much smaller: one stretched
  // more than an eighth of an octave (a door's face growing from its edge) would show a smear.
  if (!settled && !asset->hasRasterAt(sx, sy)) raster = asset->coveringRaster(sx, sy, 1.0 / 8, rsx, rsy);
  if (!raster) {
    *rsx = sx, *rsy = sy;
    bool cached = asset->hasRasterAt(sx, sy);
    raster = asset->rasterAt(sx, sy, deferring_ ? &rastersLater_ : nullptr);
    if (raster && !cached) ++stats_.rasterised;
  }
  if (!raster) return nullptr;
  ++stats_.pictures;
  if (*rsx != sx || *rsy != sy) ++stats_.standIns;
  return raster;
}

namespace {

Rect clipExtents(cairo_t* cr) {
  double cx1, cy1, cx2, cy2;
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_clip_extents(cr, &cx1, &cy1, &cx2, &cy2);
  cairo_restore(cr);
  return {cx1, cy1, cx2 - cx1, cy2 - cy1};
}

// Whether a raster made at (rsx, rsy) lands on the device's pixels as they are under m.
bool copiesPixels(const Matrix& m, double rsx, double rsy) {
  double sx = roundedScale(m.a, m.b), sy = roundedScale(m.c, m.d);
  return rsx == sx && rsy == sy && m.b == 0 && m.c == 0 && m.a > 0 && m.d > 0;
}

}  // namespace

void Renderer::drawPicture(cairo_t* cr, const Picture& pic, const Matrix& m, double alpha, RenderOptions o) {
  double rsx, rsy;
  cairo_surface_t* raster = pictureRaster(pic, m, clipExtents(cr), &rsx, &rsy);
  if (!raster) return;
  cairo_save(cr);
  if (copiesPixels(m, rsx, rsy)) {
    // The raster's pixels are the device's: place it on whole pixels and copy it as it is.
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, raster, std::round(m.tx), std::round(m.ty));
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  } else {
    setMatrix(cr, m);
    cairo_scale(cr, 1 / rsx, 1 / rsy);
    cairo_set_source_surface(cr, raster, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
  }
  cairo_paint_with_alpha(cr, o.opaquePaint ? 1 : alpha);
  cairo_restore(cr);
}

Renderer::TextLayout& Renderer::layoutFor(const TextBox& field) {
  auto& entry = textLayouts_[&field];
  auto self = field.weak_from_this().lock();
  if (!entry || entry->revision != field.revision() || !self || entry->owner.lock() != self) {
    entry = std::make_shared<TextLayout>();
    entry->owner = self;
    entry->revision = field.revision();
    entry->layout = createTextLayout(field.style(), field.text(), &entry->offsetX);
  }
  entry->used = true;
  return *entry;
}

void Renderer::drawText(cairo_t* cr, const TextBox& field, const Matrix& m, double alpha, RenderOptions o) {
  TextLayout* entry = &layoutFor(field);

  const Color& c = field.style().color;
  cairo_save(cr);
  setMatrix(cr, m);
  cairo_set_source_rgba(cr, c.r(), c.g(), c.b(), o.opaquePaint ? 1 : alpha * c.alpha);
  cairo_move_to(cr, entry->offsetX, 0);
  pango_cairo_show_layout(cr, entry->layout);
  if (field.isInput() && field.focused()) {
    // A caret after the last character.
    PangoRectangle caret;
    int end = static_cast<int>(std::strlen(pango_layout_get_text(entry->layout)));
    pango_layout_get_cursor_pos(entry->layout, end, &caret, nullptr);
    double width = std::max(1.0, field.style().size / 16);
    cairo_new_path(cr);
    cairo_rectangle(cr, entry->offsetX + caret.x / double(PANGO_SCALE), caret.y / double(PANGO_SCALE), width,
                    caret.height / double(PANGO_SCALE));
    cairo_fill(cr);
  }
  cairo_restore(cr);
}

Renderer::Glow Renderer::makeGlow(const DisplayObject& obj, const Matrix& m, RenderOptions o,
                                  const Rect& visible) {
  const GlowFilter& glow = *obj.glow();
  // The blur is measured in the units of the object's parent, so it does not grow with the object.
  Matrix local = obj.localMatrix();
  Matrix parent = local.determinant() != 0 ? m * local.inverted() : m;
  double unitX = std::hypot(parent.a, parent.b), unitY = std::hypot(parent.c, parent.d);
  int passes = std::clamp(glow.quality, 1, 15);
  int radiusX = static_cast<int>(std::lround(std::max(0.0, glow.blurX) * unitX / 2));
  int radiusY = static_cast<int>(std::lround(std::max(0.0, glow.blurY) * unitY / 2));
  radiusX = std::min(radiusX, 255);
  radiusY = std::min(radiusY, 255);

  Rect shape = obj.boundsUnder(m);
  if (shape.isEmpty()) return {};
  int padX = radiusX * passes + 1, padY = radiusY * passes + 1;
  // Only what can reach the visible area is worth blurring.
  double cx1 = visible.x, cy1 = visible.y, cx2 = visible.right(), cy2 = visible.bottom();
  int x0 = static_cast<int>(std::floor(std::max(shape.x, cx1 - padX))) - padX;
  int y0 = static_cast<int>(std::floor(std::max(shape.y, cy1 - padY))) - padY;
  int x1 = static_cast<int>(std::ceil(std::min(shape.right(), cx2 + padX))) + padX;
  int y1 = static_cast<int>(std::ceil(std::min(shape.bottom(), cy2 + padY))) + padY;
  int w = x1 - x0, h = y1 - y0;
  if (w <= 0 || h <= 0 || w > kMaxGlowSide || h > kMaxGlowSide) return {};

  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
  if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(mask);
    return {};
  }
  cairo_t* off = cairo_create(mask);
  drawTree(off, obj, Matrix::translation(-x0, -y0) * m, 1, o, false);
  cairo_destroy(off);
  cairo_surface_flush(mask);

  unsigned char* data = cairo_image_surface_get_data(mask);
  int stride = cairo_image_surface_get_stride(mask);
  for (int pass = 0; pass < passes; ++pass) {
    boxBlur(data, w, h, stride, radiusX, true);
    boxBlur(data, w, h, stride, radiusY, false);
  }
  double strength = std::max(0.0, glow.strength);
  for (int y = 0; y < h; ++y)
    for (unsigned char* p = data + y * stride; p < data + y * stride + w; ++p)
      *p = static_cast<unsigned char>(std::min(255.0, std::round(*p * strength)));
  cairo_surface_mark_dirty(mask);
  return {mask, x0, y0};
}

void Renderer::drawGlow(cairo_t* cr, const DisplayObject& obj, const Matrix& m, double alpha,
                        RenderOptions o) {
  Glow g = makeGlow(obj, m, o, clipExtents(cr));
  if (!g.mask) return;
  cairo_save(cr);
  cairo_identity_matrix(cr);
  const Color& c = obj.glow()->color;
  cairo_set_source_rgba(cr, c.r(), c.g(), c.b(), o.opaquePaint ? 1 : alpha * std::clamp(c.alpha, 0.0, 1.0));
  cairo_mask_surface(cr, g.mask, g.x, g.y);
  cairo_restore(cr);
  cairo_surface_destroy(g.mask);
}

// --- Draw lists ---


namespace {

enum ShapeKind { kSketchShape = 0, kTextShape = 1, kSolidShape = 2 };

// Largest side of a shape rasterised whole; a larger one is rasterised where it shows.
constexpr int kMaxShapeSide = 4096;

bool nearWhole(double v) {
  return std::abs(v - std::round(v)) < 1e-3;
}

PixelRect pixelsOf(const Rect& r) {
  int x0 = static_cast<int>(std::lround(r.x)), y0 = static_cast<int>(std::lround(r.y));
  int x1 = static_cast<int>(std::lround(r.right())), y1 = static_cast<int>(std::lround(r.bottom()));
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

PixelRect intersect(const PixelRect& a, const PixelRect& b) {
  int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  int x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

}  // namespace

void Renderer::build(DrawList& out, const DisplayObject& root, const Matrix& base, int width, int height) {
  out.clear();
  out.setSize(width, height);
  if (!root.visible() || root.alpha() <= 0) return;
  beginFrameIfNew();
  bool isStage = dynamic_cast<const Stage*>(&root) != nullptr;
  ListState s{&out, std::nullopt, Rect{0, 0, double(width), double(height)}};
  deferring_ = true;
  listTree(s, root, isStage ? base : base * root.localMatrix(), root.alpha());
  deferring_ = false;
  paintPending();
  composePending();
}

void Renderer::listTree(ListState& s, const DisplayObject& obj, const Matrix& m, double alpha, bool mayFlatten) {
  if (m.determinant() == 0) return;
  if (mayFlatten && !m.isAxisAligned() && listFlattened(s, obj, m, alpha)) return;
  ListState inner = s;
  if (obj.clipRect()) {
    PixelRect r = pixelsOf(m.mapRect(*obj.clipRect()));
    inner.clip = s.clip ? intersect(*s.clip, r) : r;
    if (inner.clip->isEmpty()) return;
    inner.visible = inner.visible.intersection(
        Rect{double(inner.clip->x), double(inner.clip->y), double(inner.clip->width), double(inner.clip->height)});
  }
  // A glow lies under what it surrounds; it is placed once the object has listed what it draws.
  const size_t glowAt = inner.out->quads().size();
  if (const Sketch* g = obj.sketchIfAny(); g && !g->empty()) listShape(inner, obj, kSketchShape, m, alpha);
  if (auto* pic = dynamic_cast<const Picture*>(&obj)) {
    double rsx, rsy;
    if (cairo_surface_t* raster = pictureRaster(*pic, m, inner.visible, &rsx, &rsy)) {
      if (copiesPixels(m, rsx, rsy))
        inner.out->add({raster, Matrix::translation(std::round(m.tx), std::round(m.ty)), alpha, false, inner.clip});
      else
        inner.out->add({raster, m * Matrix::scaling(1 / rsx, 1 / rsy), alpha, true, inner.clip});
    }
  } else if (dynamic_cast<const TextBox*>(&obj)) {
    listShape(inner, obj, kTextShape, m, alpha);
  }
  for (const auto& child : obj.children()) {
    if (!child->visible()) continue;
    double a = alpha * child->alpha();
    if (a <= 0) continue;
    listTree(inner, *child, m * child->localMatrix(), a);
  }
  if (obj.glow()) listGlow(inner, obj, m, alpha, glowAt);
}

namespace {

// Largest side of a flattened object; a larger one is listed part by part.
constexpr int kMaxFlatSide = 2048;

// The device pixels a quad's raster can touch under its matrix, a pixel wider for filtering, within
// its clip.
PixelRect touchedBy(const DrawQuad& q) {
  Rect r = q.matrix.mapRect(Rect{0, 0, double(cairo_image_surface_get_width(q.raster)),
                                 double(cairo_image_surface_get_height(q.raster))});
  auto at = [](double v) { return static_cast<int>(std::clamp(v, -1e9, 1e9)); };
  int x0 = at(std::floor(r.x)) - 1, y0 = at(std::floor(r.y)) - 1;
  PixelRect p{x0, y0, at(std::ceil(r.right())) + 1 - x0, at(std::ceil(r.bottom())) + 1 - y0};
  return q.clip ? intersection(p, *q.clip) : p;
}

}  // namespace

bool Renderer::listFlattened(ListState& s, const DisplayObject& obj, const Matrix& m, double alpha) {
  if (m.determinant() <= 0) return false;  // a mirror is listed part by part
  int things = obj.glow() ? 1 : 0;
  if (const Sketch* g = obj.sketchIfAny(); g && !g->empty()) ++things;
  if (dynamic_cast<const Picture*>(&obj) || dynamic_cast<const TextBox*>(&obj)) ++things;
  for (const auto& child : obj.children())
    if (child->visible() && child->alpha() > 0) ++things;
  if (things < 2) return false;
  auto self = obj.weak_from_this().lock();
  double sx = std::hypot(m.a, m.b), sy = std::hypot(m.c, m.d);
  if (!self || !std::isfinite(sx) || !std::isfinite(sy) || sx <= 0 || sy <= 0) return false;
  auto& flat = flats_[&obj];
  bool same = flat && flat->owner.lock() == self;
  // As with a turned shape: the per cent or so a turn changes the scale by under an uneven stretch is
  // taken up by the placement, which resamples anyway.
  auto close = [](double p, double q) { return std::abs(std::log2(p / q)) <= 1.0 / 32; };
  if (same && close(flat->sx, sx) && close(flat->sy, sy)) sx = flat->sx, sy = flat->sy;
  Matrix upright = Matrix::scaling(sx, sy);
  Rect bounds = obj.boundsUnder(upright);
  if (!(bounds.width <= kMaxFlatSide && bounds.height <= kMaxFlatSide)) return false;

  // Upright pixels to the device.
  Matrix place = m * Matrix::scaling(1 / sx, 1 / sy);
  DrawList parts;
  ListState inner{&parts, std::nullopt, place.inverted().mapRect(s.visible)};
  listTree(inner, obj, upright, alpha, false);
  PixelRect rect;
  for (const DrawQuad& q : parts.quads()) rect = unionOf(rect, touchedBy(q));
  const Rect& v = inner.visible;
  rect = intersection(rect, PixelRect{static_cast<int>(std::floor(std::max(v.x, -1e9))) - 2,
                                      static_cast<int>(std::floor(std::max(v.y, -1e9))) - 2,
                                      static_cast<int>(std::min(v.width, 1e9)) + 4,
                                      static_cast<int>(std::min(v.height, 1e9)) + 4});
  if (same) flat->used = true;
  if (rect.isEmpty()) return true;  // nothing of it shows

  bool unchanged = same && flat->sx == sx && flat->sy == sy && flat->rect == rect &&
                   flat->parts.quads() == parts.quads();
  if (!unchanged) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, rect.width, rect.height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(surface);
      return true;
    }
    auto fresh = std::make_shared<Flat>();
    fresh->owner = self;
    fresh->sx = sx;
    fresh->sy = sy;
    fresh->rect = rect;
    fresh->surface = surface;
    fresh->parts = std::move(parts);
    composing_.push_back(fresh);
    flat = fresh;
    ++stats_.composed;
  }
  flat->used = true;
  s.out->add({flat->surface, place * Matrix::translation(rect.x, rect.y), 1, true, s.clip});
  return true;
}

void Renderer::composePending() {
  // In listing order, so that an object flattened inside another is composed before it.
  for (const auto& flat : composing_) {
    cairo_t* cr = cairo_create(flat->surface);
    for (const DrawQuad& part : flat->parts.quads()) {
      DrawQuad q = part;
      q.matrix = Matrix::translation(-flat->rect.x, -flat->rect.y) * q.matrix;
      if (q.clip) q.clip->x -= flat->rect.x, q.clip->y -= flat->rect.y;
      paintQuad(cr, q);
    }
    cairo_destroy(cr);
    cairo_surface_flush(flat->surface);
  }
  composing_.clear();
}

void Renderer::listGlow(ListState& s, const DisplayObject& obj, const Matrix& m, double alpha, size_t at) {
  const GlowFilter& filter = *obj.glow();
  // What the object listed, at an alpha of 1: a glow is blurred from the object's shape, whatever
  // alpha it is drawn at.
  DrawList parts;
  for (size_t i = at; i < s.out->quads().size(); ++i) {
    DrawQuad q = s.out->quads()[i];
    q.alpha /= alpha;
    parts.add(q);
  }
  auto self = obj.weak_from_this().lock();
  auto& kept = glows_[&obj];
  auto sameFilter = [&](const GlowFilter& f) {
    return f.color.rgb == filter.color.rgb && f.color.alpha == filter.color.alpha && f.blurX == filter.blurX &&
           f.blurY == filter.blurY && f.strength == filter.strength && f.quality == filter.quality;
  };
  auto sameParts = [&](const DrawList& before) {
    if (before.quads().size() != parts.quads().size()) return false;
    for (size_t i = 0; i < parts.quads().size(); ++i) {
      DrawQuad p = before.quads()[i], q = parts.quads()[i];
      if (std::abs(p.alpha - q.alpha) > 1e-9) return false;
      p.alpha = q.alpha;
      if (!(p == q)) return false;
    }
    return true;
  };
  bool unchanged = kept && self && kept->owner.lock() == self && sameFilter(kept->filter) &&
                   kept->local == obj.localMatrix() && kept->m == m && kept->visible == s.visible &&
                   sameParts(kept->parts);
  if (!unchanged) {
    kept.reset();
    Glow g = makeGlow(obj, m, {}, s.visible);
    if (!g.mask) return;
    ++stats_.glows;
    int w = cairo_image_surface_get_width(g.mask), h = cairo_image_surface_get_height(g.mask);
    cairo_surface_t* coloured = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(coloured);
    const Color& c = filter.color;
    cairo_set_source_rgba(cr, c.r(), c.g(), c.b(), std::clamp(c.alpha, 0.0, 1.0));
    cairo_mask_surface(cr, g.mask, 0, 0);
    cairo_destroy(cr);
    cairo_surface_flush(coloured);
    cairo_surface_destroy(g.mask);
    kept = std::make_shared<KeptGlow>();
    kept->owner = self;
    kept->filter = filter;
    kept->local = obj.localMatrix();
    kept->m = m;
    kept->visible = s.visible;
    kept->parts = std::move(parts);
    kept->coloured = coloured;
    kept->x = g.x;
    kept->y = g.y;
  }
  kept->used = true;
  s.out->insert(at, {kept->coloured, Matrix::translation(kept->x, kept->y), alpha, false, s.clip});
}

void Renderer::listShape(ListState& s, const DisplayObject& obj, int kind, const Matrix& m, double alpha) {
  const auto* field = kind == kTextShape ? dynamic_cast<const TextBox*>(&obj) : nullptr;
  const Sketch* sketch = obj.sketchIfAny();
  Rect local;
  uint64_t revision;
  bool focused = false;
  if (field) {
    TextLayout& layout = layoutFor(*field);
    PangoRectangle ink, logical;
    pango_layout_get_pixel_extents(layout.layout, &ink, &logical);
    Rect inkRect{layout.offsetX + ink.x, double(ink.y), double(ink.width), double(ink.height)};
    Rect logicalRect{layout.offsetX + logical.x, double(logical.y), double(logical.width),
                     double(logical.height)};
    revision = field->revision();
    focused = field->isInput() && field->focused();
    // Only the letters are drawn, so only they are rasterised; a focused field draws its caret too.
    local = inkRect;
    if (focused) {
      local = inkRect.united(logicalRect).united(field->contentBounds());
      local = local.united(Rect{local.x, local.y, local.width + field->style().size / 8 + 2, local.height});
    }
  } else {
    // A hit area shows nothing; a plain upright rectangle whose edges fall on whole pixels (so that it
    // has no smoothed edge) is one pixel of its colour, stretched.
    if (sketch->paintsNothing()) return;
    if (auto solid = sketch->soleRectangle(); solid && m.b == 0 && m.c == 0) {
      Rect d = m.mapRect(solid->rect);
      if (nearWhole(d.x) && nearWhole(d.y) && nearWhole(d.right()) && nearWhole(d.bottom())) {
        listSolid(s, obj, *solid, m, alpha);
        return;
      }
    }
    local = sketch->bounds();
    revision = sketch->revision();
  }
  if (local.isEmpty() && !focused) return;
  Rect device = m.mapRect(local);
  // Smoothed edges reach a pixel beyond.
  device = {device.x - 2, device.y - 2, device.width + 4, device.height + 4};
  if (!device.intersects(s.visible)) return;

  auto& entry = shapes_[{&obj, kind}];
  auto self = obj.weak_from_this().lock();
  bool same = entry && self && entry->owner.lock() == self && entry->revision == revision && entry->focused == focused;
  // A new raster for the entry, drawn under `under` with its top-left device pixel at (x, y).
  auto made = [&](const Matrix& under, bool whole, bool turned, cairo_surface_t* surface, int x, int y) {
    auto shape = std::make_shared<Shape>();
    shape->owner = self;
    shape->revision = revision;
    shape->focused = focused;
    shape->matrix = under;
    shape->whole = whole;
    shape->turned = turned;
    shape->surface = surface;
    shape->x = x;
    shape->y = y;
    return shape;
  };

  // A turned shape (not mirrored) is drawn upright at its scale and placed turned, so that turning it,
  // as the title's sign swings, draws nothing anew. Under a stage stretched unevenly the turn comes
  // with a slight shear, which the placement carries.
  double sx = std::hypot(m.a, m.b), sy = std::hypot(m.c, m.d);
  // The per cent or so a turn changes its scale by under an uneven stretch does not draw it anew: the
  // placement, resampled anyway, takes it up. A shape swinging through upright stays turned.
  auto close = [](double p, double q) { return std::abs(std::log2(p / q)) <= 1.0 / 32; };
  // Upright a second frame running, it has come to rest and is drawn exactly again.
  bool isUpright = m.b == 0 && m.c == 0;
  bool keptTurned = same && entry->turned && close(entry->matrix.a, sx) && close(entry->matrix.d, sy) &&
                    !(isUpright && entry->uprightBefore);
  if ((!isUpright || keptTurned) && m.determinant() > 0 && std::isfinite(sx) && std::isfinite(sy)) {
    Matrix upright = Matrix::scaling(sx, sy);
    Rect area = upright.mapRect(local);
    area = {area.x - 2, area.y - 2, area.width + 4, area.height + 4};
    if (area.width <= kMaxShapeSide && area.height <= kMaxShapeSide) {
      if (!keptTurned) {
        int x0 = static_cast<int>(std::floor(area.x)), y0 = static_cast<int>(std::floor(area.y));
        int x1 = static_cast<int>(std::ceil(area.right())), y1 = static_cast<int>(std::ceil(area.bottom()));
        cairo_surface_t* surface = rasteriseShape(field, sketch, Matrix::translation(-x0, -y0) * upright, x1 - x0, y1 - y0);
        if (!surface) return;
        entry = made(upright, true, true, surface, x0, y0);
      }
      entry->used = true;
      entry->uprightBefore = isUpright;
      Matrix place = m * Matrix::scaling(1 / entry->matrix.a, 1 / entry->matrix.d) * Matrix::translation(entry->x, entry->y);
      s.out->add({entry->surface, place, alpha, true, s.clip});
      return;
    }
  }

  bool fits = device.width <= kMaxShapeSide && device.height <= kMaxShapeSide;
  bool reusable = same && !entry->turned && entry->matrix.a == m.a && entry->matrix.b == m.b &&
                  entry->matrix.c == m.c && entry->matrix.d == m.d;
  if (reusable) {
    double dx = m.tx - entry->matrix.tx, dy = m.ty - entry->matrix.ty;
    reusable = entry->whole ? nearWhole(dx) && nearWhole(dy) : std::abs(dx) < 1e-3 && std::abs(dy) < 1e-3;
  }
  if (!reusable) {
    Rect area = fits ? device : device.intersection(s.visible);
    int x0 = static_cast<int>(std::floor(area.x)), y0 = static_cast<int>(std::floor(area.y));
    int x1 = static_cast<int>(std::ceil(area.right())), y1 = static_cast<int>(std::ceil(area.bottom()));
    if (x1 <= x0 || y1 <= y0) return;
    cairo_surface_t* surface = rasteriseShape(field, sketch, Matrix::translation(-x0, -y0) * m, x1 - x0, y1 - y0);
    if (!surface) return;
    entry = made(m, fits, false, surface, x0, y0);
  }
  entry->used = true;
  double dx = std::round(m.tx - entry->matrix.tx), dy = std::round(m.ty - entry->matrix.ty);
  s.out->add({entry->surface, Matrix::translation(entry->x + dx, entry->y + dy), alpha, false, s.clip});
}

cairo_surface_t* Renderer::rasteriseShape(const TextBox* field, const Sketch* sketch, const Matrix& at, int width,
                                          int height) {
  if (width <= 0 || height <= 0) return nullptr;
  bool later = !field && deferring_;
  cairo_surface_t* surface = later ? unclearedSurface(width, height)
                                   : cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    if (surface) cairo_surface_destroy(surface);
    return nullptr;
  }
  if (later) {
    // Painted with the frame's other shapes once they are all listed, a few at once. The rasters its
    // picture fills need are found now, here, where the pictures may be touched.
    PendingPaint paint{cairo_surface_reference(surface), sketch, at, {}};
    for (const PictureFill& fill : pictureFillsOf(*sketch, at))
      if (fill.sx > 0 && fill.sy > 0)
        if (cairo_surface_t* raster = fill.picture->rasterAt(fill.sx, fill.sy, &rastersLater_))
          paint.rasters.push_back({fill, cairo_surface_reference(raster)});
    pending_.push_back(std::move(paint));
    return surface;
  }
  cairo_t* cr = cairo_create(surface);
  if (field) {
    drawText(cr, *field, at, 1, {});
  } else {
    setMatrix(cr, at);
    drawSketch(cr, *sketch, 1, false);
  }
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  return surface;
}

void Renderer::paintPending() {
  auto paint = [](PendingPaint& p) {
    FillRaster rasterFor = [&p](const PictureFill& fill) -> cairo_surface_t* {
      for (const auto& [known, raster] : p.rasters)
        if (known.picture == fill.picture && known.sx == fill.sx && known.sy == fill.sy) return raster;
      return nullptr;
    };
    // Cleared here, on the painting thread (it was made uncleared), and so written before it is drawn
    // on: cairo reads a pixel before it writes it, and a fresh page first read is the shared page of
    // zeros, whose copy on the write then stops every other thread of the process to flush its TLB
    // (the jigsaw's pieces took twice as long that way).
    cairo_surface_flush(p.surface);
    std::memset(cairo_image_surface_get_data(p.surface), 0,
                static_cast<size_t>(cairo_image_surface_get_stride(p.surface)) * cairo_image_surface_get_height(p.surface));
    cairo_surface_mark_dirty(p.surface);
    cairo_t* cr = cairo_create(p.surface);
    setMatrix(cr, p.at);
    drawSketch(cr, *p.sketch, 1, false, &rasterFor);
    cairo_destroy(cr);
    cairo_surface_flush(p.surface);
  };
  // The frame's rasters and its shapes drawn together: a shape as soon as the rasters of its picture
  // fills are (a jigsaw's forty pieces at 1920 x 1080 are a dozen milliseconds of one core).
  std::vector<RasterBatch::After> after;
  for (PendingPaint& p : pending_) {
    RasterBatch::After a;
    for (const auto& [fill, raster] : p.rasters) a.needs.push_back(raster);
    a.step = [&paint, &p] { paint(p); };
    after.push_back(std::move(a));
  }
  constexpr size_t kPainters = 4;
  if (!painters_ && pending_.size() >= kPainters) painters_ = std::make_unique<BandPool>(static_cast<int>(kPainters) - 1);
  rastersLater_.draw(std::move(after), painters_.get());
  for (PendingPaint& p : pending_) {
    cairo_surface_destroy(p.surface);
    for (auto& [fill, raster] : p.rasters) cairo_surface_destroy(raster);
  }
  pending_.clear();
}

void Renderer::listSolid(ListState& s, const DisplayObject& obj, const Sketch::SolidRect& solid, const Matrix& m,
                         double alpha) {
  Rect device = m.mapRect(solid.rect);
  if (!device.intersects(s.visible)) return;
  auto& entry = shapes_[{&obj, kSolidShape}];
  auto self = obj.weak_from_this().lock();
  auto level = static_cast<int>(std::lround(std::clamp(solid.color.alpha, 0.0, 1.0) * 255));
  uint32_t premultiplied = static_cast<uint32_t>(level) << 24;
  for (int shift : {16, 8, 0})
    premultiplied |= static_cast<uint32_t>((((solid.color.rgb >> shift) & 0xFF) * level + 127) / 255) << shift;
  if (!entry || entry->owner.lock() != self || entry->revision != premultiplied) {
    cairo_surface_t* pixel = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    if (cairo_surface_status(pixel) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(pixel);
      return;
    }
    *reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(pixel)) = premultiplied;
    cairo_surface_mark_dirty(pixel);
    entry = std::make_shared<Shape>();
    entry->owner = self;
    entry->revision = premultiplied;  // the colour is all there is to it
    entry->surface = pixel;
  }
  entry->used = true;
  Matrix stretch = m * Matrix{solid.rect.width, 0, 0, solid.rect.height, solid.rect.x, solid.rect.y};
  s.out->add({entry->surface, stretch, alpha, false, s.clip});
}

// --- Bitmap ---

namespace {

uint32_t* pixelRow(cairo_surface_t* s, int y) {
  return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s));
}

uint32_t unpremultiply(uint32_t p) {
  uint32_t a = p >> 24;
  if (a == 0) return 0;
  if (a == 255) return p;
  auto channel = [&](int shift) {
    return std::min(255u, (((p >> shift) & 0xFF) * 255 + a / 2) / a) << shift;
  };
  return (a << 24) | channel(16) | channel(8) | channel(0);
}

uint32_t premultiply(uint32_t argb) {
  uint32_t a = argb >> 24;
  if (a == 255) return argb;
  auto channel = [&](int shift) { return ((((argb >> shift) & 0xFF) * a + 127) / 255) << shift; };
  return (a << 24) | channel(16) | channel(8) | channel(0);
}

// A straight (unpremultiplied) colour in 0..255 with alpha in 0..1.
struct Straight {
  double c[3];
  double a;
};

Straight fromPremultiplied(uint32_t p) {
  double a = (p >> 24) / 255.0;
  Straight s{{0, 0, 0}, a};
  if (a > 0)
    for (int i = 0; i < 3; ++i) s.c[i] = ((p >> (16 - 8 * i)) & 0xFF) / a;
  return s;
}

uint32_t toPremultiplied(const Straight& s) {
  auto byte = [](double v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0, 255.0))); };
  uint32_t out = byte(s.a * 255) << 24;
  for (int i = 0; i < 3; ++i) out |= byte(s.c[i] * s.a) << (16 - 8 * i);
  return out;
}

cairo_surface_t* createSurface(int width, int height) {
  if (width < 0 || height < 0 || width > 32767 || height > 32767)
    throw std::invalid_argument("bitmap size " + std::to_string(width) + "x" + std::to_string(height) +
                                " is out of range");
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    std::string why = cairo_status_to_string(cairo_surface_status(s));
    cairo_surface_destroy(s);
    throw std::runtime_error("cannot make a " + std::to_string(width) + "x" + std::to_string(height) +
                             " bitmap: " + why);
  }
  return s;
}

}  // namespace

Bitmap::Bitmap(int width, int height, bool transparent, uint32_t fillArgb)
    : width_(width), height_(height), transparent_(transparent), surface_(createSurface(width, height)) {
  if (!transparent_) fillArgb |= 0xFF000000;
  uint32_t fill = premultiply(fillArgb);
  for (int y = 0; y < height_; ++y) std::fill_n(pixelRow(surface_, y), width_, fill);
  cairo_surface_mark_dirty(surface_);
}

Bitmap::~Bitmap() {
  cairo_surface_destroy(surface_);
}

uint32_t Bitmap::argbAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  cairo_surface_flush(surface_);
  return unpremultiply(pixelRow(surface_, y)[x]);
}

void Bitmap::setArgbAt(int x, int y, uint32_t argb) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  if (!transparent_) argb |= 0xFF000000;
  cairo_surface_flush(surface_);
  pixelRow(surface_, y)[x] = premultiply(argb);
  cairo_surface_mark_dirty_rectangle(surface_, x, y, 1, 1);
}

// Two renders: one with every paint opaque gives each pixel's coverage, the other its colour and the
// object's own alpha. The colour transform acts on the colour alone, as if the object's fills had been
// recoloured, and coverage then blends the result in, so only fully covered pixels take the exact
// transformed colour.
void Bitmap::draw(const DisplayObject& source, const Matrix& m, const ColorTransform& ct, BlendMode mode) {
  if (width_ == 0 || height_ == 0) return;
  cairo_surface_t* coverage = createSurface(width_, height_);
  cairo_surface_t* colour = createSurface(width_, height_);
  Renderer renderer;
  for (auto [target, opaque] : {std::pair{coverage, true}, std::pair{colour, false}}) {
    cairo_t* cr = cairo_create(target);
    renderer.renderObject(cr, source, m, RenderOptions{true, opaque});
    cairo_destroy(cr);
    cairo_surface_flush(target);
  }
  cairo_surface_flush(surface_);

  const double mult[3] = {ct.redMultiplier, ct.greenMultiplier, ct.blueMultiplier};
  const double offset[3] = {ct.redOffset, ct.greenOffset, ct.blueOffset};
  for (int y = 0; y < height_; ++y) {
    const uint32_t* covRow = pixelRow(coverage, y);
    const uint32_t* colRow = pixelRow(colour, y);
    uint32_t* dstRow = pixelRow(surface_, y);
    for (int x = 0; x < width_; ++x) {
      double cover = (covRow[x] >> 24) / 255.0;
      if (cover == 0) continue;
      Straight src = fromPremultiplied(colRow[x]);
      double ownAlpha = std::min(1.0, src.a / cover);
      for (int i = 0; i < 3; ++i)
        src.c[i] = std::clamp(std::round(src.c[i]) * mult[i] + offset[i], 0.0, 255.0);
      double a = std::clamp(ownAlpha * 255 * ct.alphaMultiplier + ct.alphaOffset, 0.0, 255.0);
      double as = std::round(a) / 255.0 * cover;

      Straight dst = fromPremultiplied(dstRow[x]);
      double ab = dst.a;
      Straight out{};
      out.a = as + ab - as * ab;
      if (out.a > 0) {
        for (int i = 0; i < 3; ++i) {
          double cs = src.c[i], cb = dst.c[i];
          double mixed = mode == BlendMode::Difference ? std::abs(cb - cs) : cs;
          // Separable blending on premultiplied terms, then back to straight colour.
          double premul = cs * as * (1 - ab) + cb * ab * (1 - as) + as * ab * mixed;
          out.c[i] = premul / out.a;
        }
      }
      if (!transparent_) out.a = 1;
      dstRow[x] = toPremultiplied(out);
    }
  }
  cairo_surface_mark_dirty(surface_);
  cairo_surface_destroy(coverage);
  cairo_surface_destroy(colour);
}

Rect Bitmap::boundsOfColour(uint32_t mask, uint32_t colour, bool findColour) const {
  cairo_surface_flush(surface_);
  int left = width_, top = height_, right = -1, bottom = -1;
  for (int y = 0; y < height_; ++y) {
    const uint32_t* row = pixelRow(surface_, y);
    for (int x = 0; x < width_; ++x) {
      bool same = (unpremultiply(row[x]) & mask) == colour;
      if (same != findColour) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return {};
  return {double(left), double(top), double(right - left + 1), double(bottom - top + 1)};
}

bool Bitmap::savePng(const std::string& path) const {
  cairo_surface_flush(surface_);
  return cairo_surface_write_to_png(surface_, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace lk
