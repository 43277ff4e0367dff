#include "sketch.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "picture.h"

namespace lk {

namespace {

// One path element; quadratic curves are stored raised to cubics, as cairo wants them.
struct Seg {
  enum Kind { Move, Line, Curve } kind;
  Point c1, c2, p;
};

struct StrokeRun {
  LineStyle style;
  std::vector<Seg> segs;
};

// The drawing between two fill changes: one fill, then the strokes made while it was open.
struct Batch {
  enum class Fill { None, Solid, Picture } fill = Fill::None;
  Color color;
  std::shared_ptr<PictureAsset> picture;
  Matrix matrix;
  std::vector<Seg> fillPath;
  std::vector<StrokeRun> strokes;
};

std::vector<Batch> plan(const std::vector<Sketch::Command>& commands) {
  std::vector<Batch> batches(1);
  Point pen;
  std::optional<LineStyle> line;
  bool newRun = true;       // the next stroked segment starts a run with the current style
  bool strokeMoved = true;  // the pen jumped since the last stroked segment

  auto startBatch = [&](Batch b) {
    b.fillPath.push_back({Seg::Move, {}, {}, pen});
    batches.push_back(std::move(b));
    newRun = strokeMoved = true;
  };
  auto addSegment = [&](Seg s) {
    Batch& b = batches.back();
    if (b.fill != Batch::Fill::None) b.fillPath.push_back(s);
    if (line) {
      if (newRun || b.strokes.empty()) {
        b.strokes.push_back({*line, {{Seg::Move, {}, {}, pen}}});
      } else if (strokeMoved) {
        b.strokes.back().segs.push_back({Seg::Move, {}, {}, pen});
      }
      b.strokes.back().segs.push_back(s);
      newRun = strokeMoved = false;
    }
    pen = s.p;
  };

  for (const auto& cmd : commands) {
    if (auto* c = std::get_if<Sketch::Outline>(&cmd)) {
      line = c->style;
      newRun = true;
    } else if (auto* c = std::get_if<Sketch::FillColour>(&cmd)) {
      Batch b;
      b.fill = Batch::Fill::Solid;
      b.color = c->color;
      startBatch(std::move(b));
    } else if (auto* c = std::get_if<Sketch::FillPicture>(&cmd)) {
      Batch b;
      b.fill = c->picture ? Batch::Fill::Picture : Batch::Fill::None;
      b.picture = c->picture;
      b.matrix = c->matrix;
      startBatch(std::move(b));
    } else if (std::get_if<Sketch::CloseFill>(&cmd)) {
      startBatch(Batch{});
    } else if (auto* c = std::get_if<Sketch::MoveTo>(&cmd)) {
      pen = c->p;
      if (batches.back().fill != Batch::Fill::None) batches.back().fillPath.push_back({Seg::Move, {}, {}, pen});
      strokeMoved = true;
    } else if (auto* c = std::get_if<Sketch::LineTo>(&cmd)) {
      addSegment({Seg::Line, {}, {}, c->p});
    } else if (auto* c = std::get_if<Sketch::QuadTo>(&cmd)) {
      Point p0 = pen, q = c->control, p = c->end;
      Point c1{p0.x + 2.0 / 3.0 * (q.x - p0.x), p0.y + 2.0 / 3.0 * (q.y - p0.y)};
      Point c2{p.x + 2.0 / 3.0 * (q.x - p.x), p.y + 2.0 / 3.0 * (q.y - p.y)};
      addSegment({Seg::Curve, c1, c2, p});
    }
  }
  return batches;
}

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

// A path with only move-tos paints nothing.
bool paints(const std::vector<Seg>& segs) {
  return std::any_of(segs.begin(), segs.end(), [](const Seg& s) { return s.kind != Seg::Move; });
}

struct Extent {
  double l = std::numeric_limits<double>::infinity(), t = l, r = -l, b = -l;
  void add(Point p, double pad) {
    l = std::min(l, p.x - pad);
    t = std::min(t, p.y - pad);
    r = std::max(r, p.x + pad);
    b = std::max(b, p.y + pad);
  }
  bool empty() const { return l > r; }
};

// Extremes of one coordinate of a cubic on (0, 1).
void cubicExtremes(double p0, double p1, double p2, double p3, double out[2], int* n) {
  double a = -p0 + 3 * p1 - 3 * p2 + p3, b = 2 * (p0 - 2 * p1 + p2), c = p1 - p0;
  *n = 0;
  auto keep = [&](double t) {
    if (t > 0 && t < 1) out[(*n)++] = t;
  };
  if (std::abs(a) < 1e-12) {
    if (std::abs(b) > 1e-12) keep(-c / b);
    return;
  }
  double disc = b * b - 4 * a * c;
  if (disc < 0) return;
  double sq = std::sqrt(disc);
  keep((-b + sq) / (2 * a));
  keep((-b - sq) / (2 * a));
}

Point cubicAt(Point p0, const Seg& s, double t) {
  double u = 1 - t;
  double w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
  return {w0 * p0.x + w1 * s.c1.x + w2 * s.c2.x + w3 * s.p.x, w0 * p0.y + w1 * s.c1.y + w2 * s.c2.y + w3 * s.p.y};
}

void addPath(Extent& e, const std::vector<Seg>& segs, double pad) {
  Point pen;
  for (const Seg& s : segs) {
    if (s.kind == Seg::Move) {
      pen = s.p;
      continue;
    }
    e.add(pen, pad);
    e.add(s.p, pad);
    if (s.kind == Seg::Curve) {
      double ts[2];
      int n;
      cubicExtremes(pen.x, s.c1.x, s.c2.x, s.p.x, ts, &n);
      for (int i = 0; i < n; ++i) e.add(cubicAt(pen, s, ts[i]), pad);
      cubicExtremes(pen.y, s.c1.y, s.c2.y, s.p.y, ts, &n);
      for (int i = 0; i < n; ++i) e.add(cubicAt(pen, s, ts[i]), pad);
    }
    pen = s.p;
  }
}

void setStrokeStyle(cairo_t* cr, const LineStyle& style) {
  double w = style.width;
  if (w <= 0) {
    // A zero width is a hairline: one device pixel whatever the scale.
    double dx = 1, dy = 0;
    cairo_device_to_user_distance(cr, &dx, &dy);
    w = std::hypot(dx, dy);
  }
  cairo_set_line_width(cr, w);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
}

cairo_t* scratchContext() {
  static thread_local cairo_t* cr = [] {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* c = cairo_create(s);
    cairo_surface_destroy(s);
    return c;
  }();
  return cr;
}

// Arcs as 45-degree quadratic pieces, close enough to a circle (0.3% of the radius at most).
void arcQuads(Sketch& g, double cx, double cy, double rx, double ry, double from, double to) {
  int n = std::max(1, static_cast<int>(std::ceil(std::abs(to - from) / (M_PI / 4) - 1e-9)));
  double step = (to - from) / n, k = 1 / std::cos(step / 2);
  for (int i = 0; i < n; ++i) {
    double a1 = from + step * (i + 1), am = from + step * (i + 0.5);
    g.quadTo(cx + rx * k * std::cos(am), cy + ry * k * std::sin(am), cx + rx * std::cos(a1),
              cy + ry * std::sin(a1));
  }
}

}  // namespace

void Sketch::push(Command c) {
  commands_.push_back(std::move(c));
  ++revision_;
}

void Sketch::clear() {
  commands_.clear();
  ++revision_;
}

void Sketch::outline(double width, uint32_t rgb, double alpha, bool pixelHinting) {
  push(Outline{LineStyle{width, Color{rgb, alpha}, pixelHinting}});
}
void Sketch::noOutline() { push(Outline{std::nullopt}); }
void Sketch::fillColour(uint32_t rgb, double alpha) { push(FillColour{Color{rgb, alpha}}); }
void Sketch::fillWithPicture(std::shared_ptr<PictureAsset> picture, Matrix m) {
  push(FillPicture{std::move(picture), m});
}
void Sketch::closeFill() { push(CloseFill{}); }
void Sketch::moveTo(double x, double y) { push(MoveTo{{x, y}}); }
void Sketch::lineTo(double x, double y) { push(LineTo{{x, y}}); }
void Sketch::quadTo(double cx, double cy, double x, double y) { push(QuadTo{{cx, cy}, {x, y}}); }

void Sketch::addRect(double x, double y, double w, double h) {
  moveTo(x, y);
  lineTo(x + w, y);
  lineTo(x + w, y + h);
  lineTo(x, y + h);
  lineTo(x, y);
}

void Sketch::addCircle(double cx, double cy, double r) { addEllipse(cx - r, cy - r, 2 * r, 2 * r); }

void Sketch::addEllipse(double x, double y, double w, double h) {
  double rx = w / 2, ry = h / 2, cx = x + rx, cy = y + ry;
  moveTo(cx + rx, cy);
  arcQuads(*this, cx, cy, rx, ry, 0, 2 * M_PI);
}

void Sketch::addRoundRect(double x, double y, double w, double h, double radius) {
  double r = std::clamp(radius, 0.0, std::min(w, h) / 2);
  if (r <= 0) return addRect(x, y, w, h);
  moveTo(x + r, y);
  lineTo(x + w - r, y);
  arcQuads(*this, x + w - r, y + r, r, r, -M_PI / 2, 0);
  lineTo(x + w, y + h - r);
  arcQuads(*this, x + w - r, y + h - r, r, r, 0, M_PI / 2);
  lineTo(x + r, y + h);
  arcQuads(*this, x + r, y + h - r, r, r, M_PI / 2, M_PI);
  lineTo(x, y + r);
  arcQuads(*this, x + r, y + r, r, r, M_PI, 1.5 * M_PI);
}

Rect Sketch::bounds() const {
  Extent e;
  for (const Batch& b : plan(commands_)) {
    if (b.fill != Batch::Fill::None && paints(b.fillPath)) addPath(e, b.fillPath, 0);
    for (const StrokeRun& run : b.strokes) addPath(e, run.segs, std::max(0.0, run.style.width) / 2);
  }
  if (e.empty()) return {};
  return {e.l, e.t, e.r - e.l, e.b - e.t};
}

bool Sketch::contains(Point p) const {
  if (commands_.empty()) return false;
  cairo_t* cr = scratchContext();
  bool hit = false;
  for (const Batch& b : plan(commands_)) {
    if (b.fill != Batch::Fill::None && paints(b.fillPath)) {
      cairo_new_path(cr);
      tracePath(cr, b.fillPath);
      cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
      hit = cairo_in_fill(cr, p.x, p.y);
    }
    for (size_t i = 0; !hit && i < b.strokes.size(); ++i) {
      cairo_new_path(cr);
      tracePath(cr, b.strokes[i].segs);
      setStrokeStyle(cr, b.strokes[i].style);
      hit = cairo_in_stroke(cr, p.x, p.y);
    }
    if (hit) break;
  }
  cairo_new_path(cr);
  return hit;
}

void drawSketch(cairo_t* cr, const Sketch& g, double alpha, bool opaque) {
  if (g.empty()) return;
  cairo_save(cr);
  for (const Batch& b : plan(g.commands())) {
    if (b.fill != Batch::Fill::None && paints(b.fillPath)) {
      cairo_new_path(cr);
      tracePath(cr, b.fillPath);
      cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
      if (b.fill == Batch::Fill::Solid) {
        double a = opaque ? 1 : alpha * b.color.alpha;
        cairo_set_source_rgba(cr, b.color.r(), b.color.g(), b.color.b(), a);
        cairo_fill(cr);
      } else {
        // The picture's raster at the device scale it is seen at.
        cairo_matrix_t cm;
        cairo_get_matrix(cr, &cm);
        Matrix dev = Matrix{cm.xx, cm.yx, cm.xy, cm.yy, cm.x0, cm.y0} * b.matrix;
        // Scales are kept to 1/1000, the raster cache's grain, so the pattern matches the raster.
        double sx = std::round(std::hypot(dev.a, dev.b) * 1000) / 1000;
        double sy = std::round(std::hypot(dev.c, dev.d) * 1000) / 1000;
        cairo_surface_t* raster = sx > 0 && sy > 0 ? b.picture->rasterAt(sx, sy) : nullptr;
        if (raster && b.matrix.determinant() != 0) {
          cairo_pattern_t* pat = cairo_pattern_create_for_surface(raster);
          Matrix toPattern = Matrix::scaling(sx, sy) * b.matrix.inverted();
          cairo_matrix_t pm;
          cairo_matrix_init(&pm, toPattern.a, toPattern.b, toPattern.c, toPattern.d, toPattern.tx,
                            toPattern.ty);
          cairo_pattern_set_matrix(pat, &pm);
          cairo_pattern_set_extend(pat, CAIRO_EXTEND_PAD);
          cairo_pattern_set_filter(pat, CAIRO_FILTER_GOOD);
          cairo_set_source(cr, pat);
          if (alpha < 1 && !opaque) {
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
      cairo_new_path(cr);
    }
    for (const StrokeRun& run : b.strokes) {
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
