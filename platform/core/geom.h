// Points, rectangles, affine matrices and colour transforms shared by the whole runtime.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace lk {

struct Point {
  double x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

struct Rect {
  double x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
  double right() const { return x + width; }
  double bottom() const { return y + height; }
  bool isEmpty() const { return width <= 0 || height <= 0; }
  // Half-open: the left and top edges belong to the rectangle, the right and bottom ones do not,
  // so a point on an edge shared by two neighbours counts for one of them. An empty rectangle
  // contains nothing.
  bool contains(Point p) const { return p.x >= x && p.x < right() && p.y >= y && p.y < bottom(); }
  Point centre() const { return {x + width / 2, y + height / 2}; }
  bool intersects(const Rect& o) const {
    // The emptiness tests are needed: a zero-width rectangle lying inside another would pass the
    // four comparisons. Touching edges do not count.
    return !isEmpty() && !o.isEmpty() && x < o.right() && o.x < right() && y < o.bottom() && o.y < bottom();
  }
  Rect intersection(const Rect& o) const {
    double l = std::max(x, o.x), t = std::max(y, o.y);
    double r = std::min(right(), o.right()), b = std::min(bottom(), o.bottom());
    // Without a shared area the result is the zero rectangle at the origin, not one at the place
    // where the two touch.
    if (r <= l || b <= t) return {};
    return {l, t, r - l, b - t};
  }
  Rect united(const Rect& o) const {
    // An empty side is ignored, position included, so a default Rect can start a running union
    // without pulling it towards the origin.
    if (isEmpty()) return o;
    if (o.isEmpty()) return *this;
    double l = std::min(x, o.x), t = std::min(y, o.y);
    return {l, t, std::max(right(), o.right()) - l, std::max(bottom(), o.bottom()) - t};
  }
};

// x' = a*x + c*y + tx ; y' = b*x + d*y + ty
struct Matrix {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  bool operator==(const Matrix&) const = default;

  static Matrix translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
  static Matrix scaling(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
  // Scale, then rotate (degrees, clockwise on screen), then translate.
  static Matrix compose(double x, double y, double sx, double sy, double rotationDeg) {
    double r = rotationDeg * M_PI / 180.0, cs = std::cos(r), sn = std::sin(r);
    // (a, b) is where the x axis lands and (c, d) the y axis: with sx = 2 and 90 degrees, (1, 0)
    // goes to about (0, 2).
    return {sx * cs, sx * sn, -sy * sn, sy * cs, x, y};
  }
  Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  // this * m: apply m first, then this.
  Matrix operator*(const Matrix& m) const {
    // Order matters because m's translation passes through this matrix: scaling(2, 2) *
    // translation(5, 0) has tx 10, the reverse has tx 5.
    return {a * m.a + c * m.b, b * m.a + d * m.b, a * m.c + c * m.d,
            b * m.c + d * m.d, a * m.tx + c * m.ty + tx, b * m.tx + d * m.ty + ty};
  }
  double determinant() const { return a * d - b * c; }
  Matrix inverted() const {
    double det = determinant();
    // A shape scaled to nothing has no inverse; the zero matrix sends every point to the origin
    // instead of dividing by zero.
    if (det == 0) return {0, 0, 0, 0, 0, 0};
    return {d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
  }
  // Exact comparison: a half turn from compose() leaves a tiny sine in b and c, so it does not
  // count.
  bool isAxisAligned() const { return b == 0 && c == 0; }
  // Bounding box of r after this transform.
  Rect mapRect(const Rect& r) const {
    // All four corners are needed, since a rotation or a negative scale can make any of them the
    // extreme one.
    Point p[4] = {apply({r.x, r.y}), apply({r.right(), r.y}), apply({r.x, r.bottom()}),
                  apply({r.right(), r.bottom()})};
    double l = p[0].x, t = p[0].y, rr = p[0].x, bb = p[0].y;
    for (auto& q : p) {
      l = std::min(l, q.x);
      t = std::min(t, q.y);
      rr = std::max(rr, q.x);
      bb = std::max(bb, q.y);
    }
    return {l, t, rr - l, bb - t};
  }
};

// Per-channel multiply then offset, on unpremultiplied 0..255 values.
struct ColorTransform {
  double redMultiplier = 1, greenMultiplier = 1, blueMultiplier = 1, alphaMultiplier = 1;
  double redOffset = 0, greenOffset = 0, blueOffset = 0, alphaOffset = 0;
};

enum class BlendMode { Normal, Difference };

// 0xRRGGBB colour with a separate alpha in 0..1.
struct Color {
  uint32_t rgb = 0;
  double alpha = 1;
  double r() const { return ((rgb >> 16) & 0xFF) / 255.0; }
  double g() const { return ((rgb >> 8) & 0xFF) / 255.0; }
  double b() const { return (rgb & 0xFF) / 255.0; }
};

}  // namespace lk
