/*
 * Records drawing commands as they come and works out their geometry only when asked. A plan
 * replays the whole list into batches of one fill and its strokes, and bounds, hit tests and the
 * checks for plain shapes all start from such a plan, so they agree on what is drawn. Bounds come
 * from the curves' true turning points, hit tests from curves cut into short lines. The shape
 * helpers only issue basic moves, lines and curves. Each change raises the revision, which shows
 * when the cached answers are stale.
 */
#include "sketch.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace lk {

namespace {

using Seg = Sketch::Segment;
using StrokeRun = Sketch::StrokeRun;
using Batch = Sketch::Batch;

// Replays the commands with a pen, a line style and an open batch, which is the last in the list.
// Batch 0 has no fill and takes the strokes drawn before the first fill command, so batches.back()
// is valid from the start.
std::vector<Batch> planOf(const std::vector<Sketch::Command>& commands) {
  std::vector<Batch> batches(1);
  Point pen;
  std::optional<LineStyle> line;
  bool newRun = true;       // the next stroked segment starts a run with the current style
  bool strokeMoved = true;  // the pen jumped since the last stroked segment

  // The fill path starts at the current pen, so a lineTo straight after a fill command has a point
  // to start from. Stroke runs belong to one batch, hence the new run.
  auto startBatch = [&](Batch b) {
    b.fillPath.push_back({Seg::Move, {}, {}, pen});
    batches.push_back(std::move(b));
    newRun = strokeMoved = true;
  };
  // Adds a segment to the open fill and, when a line style is set, to the stroke run. The inserted
  // moves read pen as the segment's start, so pen may only be updated last.
  auto addSegment = [&](Seg s) {
    Batch& b = batches.back();
    if (b.fill != Batch::Fill::None) b.fillPath.push_back(s);
    if (line) {
      if (newRun || b.strokes.empty()) {
        b.strokes.push_back({*line, {{Seg::Move, {}, {}, pen}}});
      } else if (strokeMoved) {
        // Without this move the stroke would cross the gap that moveTo left.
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
      // A null picture fills nothing, yet still ends the fill before it.
      b.fill = c->picture ? Batch::Fill::Picture : Batch::Fill::None;
      b.picture = c->picture;
      b.matrix = c->matrix;
      startBatch(std::move(b));
    } else if (std::get_if<Sketch::CloseFill>(&cmd)) {
      startBatch(Batch{});
    } else if (auto* c = std::get_if<Sketch::MoveTo>(&cmd)) {
      pen = c->p;
      // Moves stay in the fill path, so one fill can hold several sub-paths, such as a shape and
      // its hole.
      if (batches.back().fill != Batch::Fill::None) batches.back().fillPath.push_back({Seg::Move, {}, {}, pen});
      strokeMoved = true;
    } else if (auto* c = std::get_if<Sketch::LineTo>(&cmd)) {
      addSegment({Seg::Line, {}, {}, c->p});
    } else if (auto* c = std::get_if<Sketch::QuadTo>(&cmd)) {
      Point p0 = pen, q = c->control, p = c->end;
      // Each cubic control point lies two thirds of the way from an end to the quadratic's control
      // point, which gives the same curve. From (0,0) by (3,6) to (6,0) they are (2,4) and (4,4).
      Point c1{p0.x + 2.0 / 3.0 * (q.x - p0.x), p0.y + 2.0 / 3.0 * (q.y - p0.y)};
      Point c2{p.x + 2.0 / 3.0 * (q.x - p.x), p.y + 2.0 / 3.0 * (q.y - p.y)};
      addSegment({Seg::Curve, c1, c2, p});
    }
  }
  return batches;
}

// Starts inside out, from plus to minus infinity, so the first point sets all four sides and l > r
// means that none was added.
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
  // a*t*t + b*t + c is a third of the derivative, so its roots are the turning points.
  double a = -p0 + 3 * p1 - 3 * p2 + p3, b = 2 * (p0 - 2 * p1 + p2), c = p1 - p0;
  *n = 0;
  auto keep = [&](double t) {
    if (t > 0 && t < 1) out[(*n)++] = t;
  };
  // A curve raised from a quadratic has a = 0 apart from rounding, so it ends up here rather than
  // dividing by almost nothing below. For 0, 4, 4, 0: b = -8 and c = 4 give t = 0.5, where the
  // curve reaches 3.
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

// Grows the extent by each drawn segment: both ends, plus the turning points of a curve in x and
// in y. A move only places the pen, so a stray moveTo does not stretch the bounds.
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

// Curves are flattened to within this distance for hit tests (a tenth of a design unit at most
// would show; this stays well under it).
constexpr double kFlatness = 0.05;

int curvePieces(Point p0, const Seg& s) {
  // Uniform pieces of a cubic stray at most 3/4 of its largest second difference over n squared.
  double dx = std::max(std::abs(p0.x - 2 * s.c1.x + s.c2.x), std::abs(s.c1.x - 2 * s.c2.x + s.p.x));
  double dy = std::max(std::abs(p0.y - 2 * s.c1.y + s.c2.y), std::abs(s.c1.y - 2 * s.c2.y + s.p.y));
  // A second difference of 30 gives sqrt(0.75 * 30 / 0.05) = 21.2, so 22 pieces.
  double n = std::ceil(std::sqrt(0.75 * std::hypot(dx, dy) / kFlatness));
  if (!(n >= 1)) return 1;  // also when a coordinate is not a number
  // The cap limits the work for huge curves and keeps the cast to int in range, even for infinity.
  return static_cast<int>(std::min(n, 1000.0));
}

// The sub-paths of a path as point lists, curves flattened.
std::vector<std::vector<Point>> flatten(const std::vector<Seg>& segs) {
  std::vector<std::vector<Point>> out;
  Point pen;
  for (const Seg& s : segs) {
    // A path that does not begin with a move starts at the initial pen.
    if (s.kind == Seg::Move || out.empty()) out.push_back({s.kind == Seg::Move ? s.p : pen});
    if (s.kind == Seg::Line) {
      out.back().push_back(s.p);
    } else if (s.kind == Seg::Curve) {
      int n = curvePieces(pen, s);
      for (int i = 1; i < n; ++i) out.back().push_back(cubicAt(pen, s, double(i) / n));
      // The end is added as given, not computed, so rounding opens no gap before the next segment.
      out.back().push_back(s.p);
    }
    pen = s.p;
  }
  return out;
}

double distanceToSegment(Point p, Point a, Point b) {
  double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
  // Clamping t keeps the nearest point between a and b; when both coincide, the distance is taken
  // to a.
  double t = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0;
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// Even-odd, each sub-path closed; a point on an edge is inside, as a painted edge pixel is.
bool inFill(const std::vector<std::vector<Point>>& paths, Point p) {
  constexpr double kOnEdge = 1e-6;
  bool inside = false;
  for (const auto& poly : paths) {
    for (size_t i = 0, n = poly.size(); i < n; ++i) {
      Point a = poly[i], b = poly[(i + 1) % n];
      if (distanceToSegment(p, a, b) <= kOnEdge) return true;
      // Counts the edges that a ray from p to the right crosses. Comparing with > on both ends
      // counts a shared corner once where the path passes through it, and a level edge never
      // reaches the division. The sub-paths flip one flag, which turns an inner one into a hole.
      if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) inside = !inside;
    }
  }
  return inside;
}

// Round caps and joins: the stroke is every point within half its width of the line.
bool inStroke(const std::vector<std::vector<Point>>& paths, Point p, double halfWidth) {
  // Starts at 1 and joins no last point to the first: unlike a fill, a stroke is not closed.
  for (const auto& line : paths)
    for (size_t i = 1; i < line.size(); ++i)
      if (distanceToSegment(p, line[i - 1], line[i]) <= halfWidth) return true;
  return false;
}

// Arcs as 45-degree quadratic pieces, close enough to a circle (0.3% of the radius at most).
void arcQuads(Sketch& g, double cx, double cy, double rx, double ry, double from, double to) {
  // A full turn takes 8 pieces, a quarter turn 2; the 1e-9 keeps rounding from adding another. The
  // pen must already be at the arc's start, because only the points after it are issued.
  int n = std::max(1, static_cast<int>(std::ceil(std::abs(to - from) / (M_PI / 4) - 1e-9)));
  // The control point is where the tangents at both ends meet, k radii from the centre: 1 /
  // cos(22.5 degrees) = 1.082 for a 45-degree piece.
  double step = (to - from) / n, k = 1 / std::cos(step / 2);
  for (int i = 0; i < n; ++i) {
    double a1 = from + step * (i + 1), am = from + step * (i + 0.5);
    g.quadTo(cx + rx * k * std::cos(am), cy + ry * k * std::sin(am), cx + rx * std::cos(a1),
              cy + ry * std::sin(a1));
  }
}

}  // namespace

// The drawing methods all end up here, so none can add a command without raising the revision.
void Sketch::push(Command c) {
  commands_.push_back(std::move(c));
  ++revision_;
}

// The revision goes up instead of back to 0; otherwise a redrawn sketch could reach an old number
// and be given the answers cached for it.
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
  // A fill closes itself, but an outline would lack its left side without this line.
  lineTo(x, y);
}

void Sketch::addCircle(double cx, double cy, double r) { addEllipse(cx - r, cy - r, 2 * r, 2 * r); }

void Sketch::addEllipse(double x, double y, double w, double h) {
  double rx = w / 2, ry = h / 2, cx = x + rx, cy = y + ry;
  moveTo(cx + rx, cy);
  arcQuads(*this, cx, cy, rx, ry, 0, 2 * M_PI);
}

void Sketch::addRoundRect(double x, double y, double w, double h, double radius) {
  // Limits the radius to half the shorter side, so that opposite corners cannot overlap: 30 on a
  // 100 by 40 box becomes 20. Sides and arcs then alternate, each starting where the last one
  // ended.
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

std::vector<Batch> Sketch::plan() const { return planOf(commands_); }

bool Sketch::paints(const std::vector<Segment>& segs) {
  return std::any_of(segs.begin(), segs.end(), [](const Segment& s) { return s.kind != Segment::Move; });
}

Rect Sketch::bounds() const {
  Extent e;
  for (const Batch& b : plan()) {
    // A transparent fill still counts towards the bounds; one made of moves alone does not.
    if (b.fill != Batch::Fill::None && paints(b.fillPath)) addPath(e, b.fillPath, 0);
    for (const StrokeRun& run : b.strokes) addPath(e, run.segs, std::max(0.0, run.style.width) / 2);
  }
  // Without this the infinite starting values would end up in the rectangle.
  if (e.empty()) return {};
  return {e.l, e.t, e.r - e.l, e.b - e.t};
}

bool Sketch::contains(Point p) const {
  if (commands_.empty()) return false;
  for (const Batch& b : plan()) {
    // Alpha plays no part, so a fully transparent shape can still be hit.
    if (b.fill != Batch::Fill::None && paints(b.fillPath) && inFill(flatten(b.fillPath), p)) return true;
    for (const StrokeRun& run : b.strokes) {
      double width = run.style.width > 0 ? run.style.width : 1;
      if (inStroke(flatten(run.segs), p, width / 2)) return true;
    }
  }
  return false;
}

// Recomputes both answers when the revision has moved on. The cache starts at UINT64_MAX while the
// sketch starts at 0, so the first call computes them.
const Sketch::Look& Sketch::look() const {
  if (look_.revision != revision_) {
    std::vector<Batch> batches = plan();
    look_.nothing = findsNothingPainted(batches);
    // Has to come second, as it takes the batches away.
    look_.sole = findSoleRectangle(std::move(batches));
    look_.revision = revision_;
  }
  return look_;
}

bool Sketch::paintsNothing() const { return look().nothing; }

std::optional<Sketch::SolidRect> Sketch::soleRectangle() const { return look().sole; }

bool Sketch::findsNothingPainted(const std::vector<Batch>& batches) {
  for (const Batch& b : batches) {
    // A picture counts as visible whatever its pixels hold.
    bool fills = b.fill == Batch::Fill::Picture || (b.fill == Batch::Fill::Solid && b.color.alpha > 0);
    if (fills && paints(b.fillPath)) return false;
    for (const StrokeRun& run : b.strokes)
      if (run.style.color.alpha > 0 && paints(run.segs)) return false;
  }
  return true;
}

std::optional<Sketch::SolidRect> Sketch::findSoleRectangle(std::vector<Batch> batches) {
  // Drops batches that draw nothing, such as the unfilled first one and the one closeFill opens,
  // so fillColour, addRect, closeFill leaves a single batch.
  std::erase_if(batches, [](const Batch& b) {
    return b.strokes.empty() && (b.fill == Batch::Fill::None || !paints(b.fillPath));
  });
  if (batches.size() != 1) return std::nullopt;
  const Batch& b = batches.front();
  // Any stroke rules the rectangle out, even a transparent one.
  if (b.fill != Batch::Fill::Solid || !b.strokes.empty()) return std::nullopt;
  // A move and four lines (or three, closed by the fill) round an upright rectangle. Moves before
  // the last one that starts it, and after its end, draw nothing.
  std::vector<Segment> path = b.fillPath;
  while (path.size() > 1 && path[0].kind == Segment::Move && path[1].kind == Segment::Move) path.erase(path.begin());
  while (!path.empty() && path.back().kind == Segment::Move) path.pop_back();
  if (path.size() < 4 || path.size() > 5 || path[0].kind != Segment::Move) return std::nullopt;
  std::vector<Point> corners;
  for (const Segment& seg : path) {
    if (&seg != &path[0] && seg.kind != Segment::Line) return std::nullopt;
    corners.push_back(seg.p);
  }
  // Five points must end exactly where they began; addRect gives this form. The repeated corner
  // then goes, leaving four to check.
  if (corners.size() == 5) {
    if (!(corners[4] == corners[0])) return std::nullopt;
    corners.pop_back();
  }
  for (size_t i = 0; i < 4; ++i) {
    Point p = corners[i], q = corners[(i + 1) % 4];
    if (p.x != q.x && p.y != q.y) return std::nullopt;  // a slanted side
  }
  double x0 = std::min({corners[0].x, corners[1].x, corners[2].x, corners[3].x});
  double x1 = std::max({corners[0].x, corners[1].x, corners[2].x, corners[3].x});
  double y0 = std::min({corners[0].y, corners[1].y, corners[2].y, corners[3].y});
  double y1 = std::max({corners[0].y, corners[1].y, corners[2].y, corners[3].y});
  // Four different corners, each one of the box's, joined by upright sides.
  for (size_t i = 0; i < 4; ++i) {
    const Point& p = corners[i];
    if ((p.x != x0 && p.x != x1) || (p.y != y0 && p.y != y1)) return std::nullopt;
    for (size_t j = i + 1; j < 4; ++j)
      if (p == corners[j]) return std::nullopt;
  }
  if (!(x1 > x0 && y1 > y0)) return std::nullopt;
  // A fully transparent rectangle qualifies too; its alpha is in the colour.
  return SolidRect{{x0, y0, x1 - x0, y1 - y0}, b.color};
}

}  // namespace lk
