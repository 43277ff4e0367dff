// Hit tests of code-made drawings: a point counts where the shape is painted.
#include "sketch.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>

#include "sketch_painter.h"

using namespace lk;

namespace {

// One drawing for the painter comparison: what names it in failure messages, and make fills an
// empty Sketch. The shapes are laid out for a surface 100 pixels square.
struct Shape {
  const char* what;
  std::function<void(Sketch&)> make;
};

const Shape kShapes[] = {
    {"a stroked rectangle",
     [](Sketch& s) {
       s.outline(6, 0x112233);
       s.fillColour(0x336699);
       s.addRect(20, 20, 60, 40);
       s.closeFill();
     }},
    {"a ring, its hole by the even-odd rule",
     [](Sketch& s) {
       s.fillColour(0x993300);
       // The centre (50, 50) lies within both circles. Two crossings make it even, so it must
       // count as outside.
       s.addCircle(50, 50, 40);
       s.addCircle(50, 50, 20);
       s.closeFill();
     }},
    {"a rounded outline", [](Sketch& s) {
       s.outline(4, 0);
       // No fill is begun here, so the middle of the shape has to stay bare and only the band of
       // the outline may be hit.
       s.addRoundRect(10, 10, 80, 60, 15);
     }},
    {"a curve", [](Sketch& s) {
       s.outline(3, 0);
       s.moveTo(10, 90);
       // The control point lies above the surface, but the curve doesn't reach it: halfway along,
       // y is 90/4 - 30/2 + 90/4 = 30.
       s.quadTo(50, -30, 90, 90);
     }},
    {"a hairline and a second fill",
     [](Sketch& s) {
       s.outline(0, 0);
       s.moveTo(5, 95);
       s.lineTo(95, 40);
       s.fillColour(0xffffff);
       s.addEllipse(60, 60, 30, 20);
       s.closeFill();
     }},
};

TEST(SketchTest, APointIsInsideWhereThePainterCoversIt) {
  for (const Shape& shape : kShapes) {
    Sketch s;
    shape.make(s);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 100, 100);
    cairo_t* cr = cairo_create(surface);
    drawSketch(cr, s, 1, true);
    cairo_destroy(cr);
    // Pending drawing must reach the image's memory before the pixels are read directly.
    cairo_surface_flush(surface);
    int covered = 0, bare = 0;
    for (int y = 0; y < 100; ++y) {
      // The stride counts bytes and may include padding, so it is added to the byte pointer before
      // the cast to 32-bit pixels.
      auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface) +
                                                    y * cairo_image_surface_get_stride(surface));
      for (int x = 0; x < 100; ++x) {
        // ARGB32 keeps alpha in the top eight bits. A new surface starts out transparent, so 0
        // means the painter left the pixel alone.
        uint32_t alpha = row[x] >> 24;
        if (alpha != 0 && alpha != 255) continue;  // an edge pixel: either answer is fair
        (alpha ? covered : bare)++;
        // The half steps ask about the pixel's centre: pixel 20 spans 20 to 21 and is tested at
        // 20.5.
        EXPECT_EQ(s.contains({x + 0.5, y + 0.5}), alpha == 255) << shape.what << " at " << x << ", " << y;
      }
    }
    cairo_surface_destroy(surface);
    // Without these two minimums, a painter that drew nothing and a contains() that always said no
    // would agree on all 10,000 pixels and pass.
    EXPECT_GT(covered, 150) << shape.what;
    EXPECT_GT(bare, 1000) << shape.what;
  }
}

TEST(SketchTest, EdgesCapsAndHairlines) {
  Sketch square;
  square.fillColour(0);
  square.addRect(0, 0, 10, 10);
  square.closeFill();
  // Half the width is 1, and that distance still counts as inside. Around the end at (10, 0), the
  // point (10.7, 0.7) is about 0.99 away and hits, while (10.75, 0.75) is about 1.06 away and
  // misses.
  Sketch line;  // 2 wide, round caps
  line.outline(2, 0);
  line.moveTo(0, 0);
  line.lineTo(10, 0);
  Sketch hairline;  // one unit wide
  hairline.outline(0, 0);
  hairline.moveTo(0, 0);
  hairline.lineTo(10, 0);
  Sketch dot;  // a stroke of no length is a round dot
  dot.outline(4, 0);
  dot.moveTo(5, 5);
  dot.lineTo(5, 5);
  // The probe (5, 5) lies midway between the two moves, so it would show if they were wrongly
  // joined by a line.
  Sketch movesOnly;
  movesOnly.fillColour(0);
  movesOnly.moveTo(0, 0);
  movesOnly.moveTo(10, 10);
  movesOnly.closeFill();
  // Comparisons with NaN are false, so a bounds check that only rejects values beyond an edge
  // would let it through.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    // A reference, so the sketches above must outlive the table.
    const Sketch& sketch;
    Point p;
    bool inside;
  } cases[] = {
      {"square middle", square, {5, 5}, true},
      {"square corner", square, {0, 0}, true},
      {"square edge", square, {10, 5}, true},
      {"just past the edge", square, {10.01, 5}, false},
      {"a point that is not a number", square, {nan, 5}, false},
      {"within half the width", line, {5, 1}, true},
      {"past half the width", line, {5, 1.01}, false},
      {"on the round cap", line, {10.7, 0.7}, true},
      {"past the round cap", line, {10.75, 0.75}, false},
      {"on a hairline", hairline, {5, 0.5}, true},
      {"beside a hairline", hairline, {5, 0.6}, false},
      {"in the dot", dot, {6.9, 5}, true},
      {"beside the dot", dot, {7.1, 5}, false},
      {"a fill of moves only", movesOnly, {5, 5}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.sketch.contains(c.p), c.inside) << c.what;
}

}  // namespace

// What the renderer may draw without rasterising: nothing at all for a hit area, one stretched pixel
// for a plain rectangle.
TEST(SketchTest, HitAreasAndPlainRectanglesAreKnownForWhatTheyAre) {
  struct Case {
    const char* name;
    std::function<void(Sketch&)> draw;
    // Independent of rect: a fully transparent rectangle paints nothing yet still reports its
    // bounds.
    bool nothing;
    std::optional<Rect> rect;
  } cases[] = {
      {"a rectangle", [](Sketch& g) { g.fillColour(0x336699); g.addRect(10, 20, 30, 40); g.closeFill(); }, false,
       Rect{10, 20, 30, 40}},
      {"drawn the other way round",
       [](Sketch& g) {
         g.fillColour(0x336699, 0.5);
         // Three sides are drawn and closeFill() supplies the fourth. Whatever the starting
         // corner, the result is the top left corner and a positive size: 40 - 10 = 30 wide, 60 -
         // 20 = 40 high.
         g.moveTo(40, 60), g.lineTo(40, 20), g.lineTo(10, 20), g.lineTo(10, 60);
         g.closeFill();
       },
       false, Rect{10, 20, 30, 40}},
      {"a hit area", [](Sketch& g) { g.fillColour(0xffffff, 0); g.addRect(0, 0, 100, 100); g.closeFill(); }, true,
       Rect{0, 0, 100, 100}},
      {"nothing but moves", [](Sketch& g) { g.fillColour(0xffffff); g.moveTo(3, 3); g.closeFill(); }, true,
       std::nullopt},
      {"outlined",
       [](Sketch& g) { g.outline(2, 0); g.fillColour(0x336699); g.addRect(0, 0, 5, 5); g.closeFill(); }, false,
       std::nullopt},
      {"an invisible outline",
       [](Sketch& g) { g.outline(2, 0, 0); g.fillColour(0x336699, 0); g.addRect(0, 0, 5, 5); g.closeFill(); }, true,
       std::nullopt},
      {"rounded", [](Sketch& g) { g.fillColour(0x336699); g.addRoundRect(0, 0, 50, 50, 8); g.closeFill(); }, false,
       std::nullopt},
      {"two rectangles",
       [](Sketch& g) {
         g.fillColour(0x336699);
         g.addRect(0, 0, 5, 5);
         g.addRect(10, 0, 5, 5);
         g.closeFill();
       },
       false, std::nullopt},
      {"a slanted side",
       [](Sketch& g) {
         g.fillColour(0x336699);
         // Its bounding box is 12 by 10, an area of 120, but the shape covers only 110, so a
         // stretched pixel would paint too much.
         g.moveTo(0, 0), g.lineTo(10, 0), g.lineTo(12, 10), g.lineTo(0, 10);
         g.closeFill();
       },
       false, std::nullopt},
      {"a folded line",
       [](Sketch& g) {
         g.fillColour(0x336699);
         // Each segment is level or upright and there are four points, as in a rectangle, but the
         // last point returns to the second and no area is enclosed.
         g.moveTo(0, 0), g.lineTo(10, 0), g.lineTo(10, 10), g.lineTo(10, 0);
         g.closeFill();
       },
       false, std::nullopt},
  };
  for (const Case& c : cases) {
    Sketch g;
    c.draw(g);
    EXPECT_EQ(g.paintsNothing(), c.nothing) << c.name;
    auto solid = g.soleRectangle();
    EXPECT_EQ(solid.has_value(), c.rect.has_value()) << c.name;
    // EXPECT_EQ does not stop the test on a mismatch, so both optionals are checked before they
    // are dereferenced.
    if (solid && c.rect) EXPECT_EQ(solid->rect, *c.rect) << c.name;
  }
}
