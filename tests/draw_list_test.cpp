// The frame as a list of textured quads: played back, it shows what drawing the tree directly shows,
// and code-made shapes are rasterised once per look.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "draw_list.h"
#include "raster_picture.h"
#include "renderer.h"
#include "sketch.h"
#include "test_shapes.h"
#include "text_box.h"

using namespace lk;

namespace {

// An opaque black device surface.
struct Surface {
  explicit Surface(int w = 120, int h = 100) : s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)) {
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
  }
  ~Surface() { cairo_surface_destroy(s); }
  uint32_t at(int x, int y) const {
    cairo_surface_flush(s);
    return reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) +
                                             y * cairo_image_surface_get_stride(s))[x] &
           0xFFFFFF;
  }
  cairo_surface_t* s;
};

// Largest difference of one colour channel between two surfaces, and how many pixels differ by more
// than a few levels.
std::pair<int, int> compare(const Surface& a, const Surface& b) {
  int w = cairo_image_surface_get_width(a.s), h = cairo_image_surface_get_height(a.s);
  int worst = 0, off = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t p = a.at(x, y), q = b.at(x, y);
      int d = 0;
      for (int shift : {0, 8, 16}) d = std::max(d, std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)));
      worst = std::max(worst, d);
      if (d > 3) ++off;
    }
  return {worst, off};
}

struct DrawListTest : ::testing::Test {
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("lk_draw_list_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "art.svg") << R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10">
      <rect x="0" y="0" width="20" height="10" fill="#ff0000"/>
      <circle cx="10" cy="5" r="4" fill="#3060ff" fill-opacity="0.6"/></svg>)";
    asset = RasterPicture::fromSvgFile("art", (dir / "art.svg").string());
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::filesystem::path dir;
  std::shared_ptr<RasterPicture> asset;
};

TEST_F(DrawListTest, PlayedBackItShowsWhatTheTreeDrawnDirectlyShows) {
  struct Case {
    const char* name;
    std::function<void(Group&)> make;
    int tolerance;  // largest channel difference: smoothed edges of text and turned shapes may differ
    int edgePixels = 0;  // pixels that may differ by more than a rounding
  };
  const Case cases[] = {
      {"shapes moved and scaled",
       [](Group& root) {
         auto* a = root.adopt(filledRect(0, 0, 10, 10, 0xFF0000));
         a->setPosition(15.5, 10.25);
         a->setScale(2);
       },
       0},
      // Drawn upright and placed turned: inside it the same, its edges resampled.
      {"a shape turned",
       [](Group& root) {
         auto* b = root.adopt(filledRect(0, 0, 30, 6, 0x00FF00));
         b->setPosition(60, 50);
         b->setRotation(33);
       },
       40, 2 * (30 + 6) * 2},
      {"plain rectangles on whole pixels, and a hit area",
       [](Group& root) {
         root.adopt(filledRect(0, 0, 120, 100, 0x204060));
         root.adopt(filledRect(10, 10, 40, 30, 0xFFC080, 0.6))->setScale(1.5);
         root.adopt(filledRect(0, 0, 120, 100, 0xFFFFFF, 0));
       },
       1},
      {"many shapes, several filled with a picture, painted together",
       [this](Group& root) {
         for (int i = 0; i < 7; ++i) {
           auto piece = std::make_shared<Drawing>();
           if (i % 2) {
             piece->sketch().fillWithPicture(asset, Matrix::translation(-3.0 * i, 0));
           } else {
             piece->sketch().fillColour(0x203040 + 0x100 * i);
           }
           piece->sketch().addCircle(8, 8, 7);
           piece->sketch().closeFill();
           piece->setPosition(5 + 15.5 * i, 20 + 3 * i);
           root.adopt(piece);
         }
       },
       0},
      {"alpha multiplied down",
       [](Group& root) {
         auto g = std::make_shared<Group>();
         g->setAlpha(0.5);
         g->adopt(filledRect(0, 0, 40, 40, 0xFFFFFF))->setAlpha(0.5);
         g->adopt(filledRect(20, 20, 40, 40, 0x00FFFF));
         root.adopt(g);
       },
       1},
      {"a clip cuts its subtree, nested clips meet",
       [](Group& root) {
         auto outer = std::make_shared<Group>();
         outer->setClipRect(Rect{0, 0, 30, 20});
         outer->setScale(2);
         auto inner = std::make_shared<Group>();
         inner->setClipRect(Rect{10, 5, 40, 40});
         inner->adopt(filledRect(0, 0, 60, 60, 0xFF8000));
         outer->adopt(inner);
         root.adopt(outer);
       },
       0},
      {"pictures copied, scaled and turned",
       [this](Group& root) {
         auto* p = root.adopt(std::make_shared<Picture>(asset));
         p->setPosition(3.4, 4.6);
         auto* q = root.adopt(std::make_shared<Picture>(asset));
         q->setPosition(10, 30);
         q->setScale(2.5);
         auto* t = root.adopt(std::make_shared<Picture>(asset));
         t->setPosition(80, 20);
         t->setScale(1.5);
         t->setRotation(20);
         t->setAlpha(0.7);
       },
       0},
      {"text",
       [](Group& root) {
         TextStyle style;
         style.color = Color{0xFFEEDD, 1};
         auto field = std::make_shared<TextBox>(style);
         field->setText("Latch");
         field->setPosition(5.3, 40);
         root.adopt(field);
       },
       0},
      {"a glow under its shape",
       [](Group& root) {
         auto* shape = root.adopt(filledRect(30, 30, 20, 20, 0xFF0000));
         shape->setGlow(GlowFilter{Color{0x00FF00, 1}, 8, 8, 2, 2});
       },
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Group root;
    c.make(root);
    Renderer direct, listed;
    Surface expected, got;
    cairo_t* cr = cairo_create(expected.s);
    direct.render(cr, root, {});
    cairo_destroy(cr);
    DrawList list;
    listed.build(list, root, {}, 120, 100);
    EXPECT_FALSE(list.quads().empty());
    cr = cairo_create(got.s);
    paintDrawList(cr, list);
    cairo_destroy(cr);
    auto [worst, off] = compare(expected, got);
    EXPECT_LE(worst, std::max(c.tolerance, 3));
    EXPECT_LE(off, c.edgePixels);
    direct.endFrame();
    listed.endFrame();
  }
}

TEST_F(DrawListTest, ShapesAreRasterisedOncePerLookAndPicturesGiveTheirOwnRaster) {
  Group root;
  auto disc = std::make_shared<Drawing>();
  disc->sketch().fillColour(0xFF0000);
  disc->sketch().addCircle(5, 5, 5);
  disc->sketch().closeFill();
  auto* shape = root.adopt(disc);
  auto* pic = root.adopt(std::make_shared<Picture>(asset));
  pic->setPosition(50, 50);
  Renderer r;
  DrawList list;
  auto shapeRaster = [&] {
    r.build(list, root, {}, 120, 100);
    r.endFrame();
    return list.quads().at(0).raster;
  };
  cairo_surface_t* first = shapeRaster();
  ASSERT_EQ(list.quads().size(), 2u);
  EXPECT_EQ(list.quads()[1].raster, asset->rasterAt(1, 1));
  EXPECT_FALSE(list.quads()[1].smooth);
  EXPECT_EQ(list.quads()[1].matrix, Matrix::translation(50, 50));

  // Moved by whole pixels: the same raster, placed elsewhere.
  shape->setPosition(7, 3);
  EXPECT_EQ(shapeRaster(), first);
  EXPECT_EQ(list.quads()[0].matrix.tx - 7, Matrix::translation(-2, -2).tx);
  // Faded: still the same raster, drawn with less alpha.
  shape->setAlpha(0.5);
  EXPECT_EQ(shapeRaster(), first);
  EXPECT_DOUBLE_EQ(list.quads()[0].alpha, 0.5);
  // Drawn anew, scaled, or moved within a pixel: a new raster each time.
  cairo_surface_reference(first);  // keep the address from being reused
  shape->sketch().addRect(20, 0, 5, 5);
  cairo_surface_t* redrawn = shapeRaster();
  EXPECT_NE(redrawn, first);
  cairo_surface_reference(redrawn);
  shape->setScale(2);
  cairo_surface_t* scaled = shapeRaster();
  EXPECT_NE(scaled, redrawn);
  cairo_surface_reference(scaled);
  shape->setX(7.5);
  EXPECT_NE(shapeRaster(), scaled);
  for (auto* s : {first, redrawn, scaled}) cairo_surface_destroy(s);

  // A clip becomes the device pixels of its box; outside it nothing is listed.
  root.setClipRect(Rect{0, 0, 40, 40});
  r.build(list, root, {}, 120, 100);
  r.endFrame();
  ASSERT_EQ(list.quads().size(), 1u);
  EXPECT_EQ(list.quads()[0].clip, (PixelRect{0, 0, 40, 40}));
}

}  // namespace

TEST_F(DrawListTest, APlainRectangleIsOneStretchedPixelAndAHitAreaIsNotListed) {
  Group root;
  root.adopt(filledRect(0, 0, 120, 100, 0xFFFFFF, 0));            // a hit area
  auto* plain = root.adopt(filledRect(10, 20, 30, 40, 0x336699));  // on whole pixels
  auto* between = root.adopt(filledRect(0, 0, 10, 10, 0x336699));
  between->setX(60.5);  // its edges fall between pixels: drawn as any shape, smoothed
  Renderer r;
  DrawList list;
  r.build(list, root, {}, 120, 100);
  ASSERT_EQ(list.quads().size(), 2u);
  const DrawQuad& solid = list.quads()[0];
  EXPECT_EQ(cairo_image_surface_get_width(solid.raster), 1);
  EXPECT_EQ(cairo_image_surface_get_height(solid.raster), 1);
  EXPECT_EQ(solid.matrix, (Matrix{30, 0, 0, 40, 10, 20}));
  EXPECT_GT(cairo_image_surface_get_width(list.quads()[1].raster), 10);
  cairo_surface_t* pixel = solid.raster;  // the renderer keeps it while it is drawn
  r.endFrame();
  // The same colour again: the same pixel; moved, it is only placed elsewhere.
  plain->setPosition(5, 5);
  r.build(list, root, {}, 120, 100);
  EXPECT_EQ(list.quads()[0].raster, pixel);
  EXPECT_EQ(list.quads()[0].matrix, (Matrix{30, 0, 0, 40, 15, 25}));
  r.endFrame();
}

TEST_F(DrawListTest, TurningAShapeDrawsItOnceEvenOnAnUnevenlyStretchedStage) {
  Group root;
  auto* sign = root.adopt(filledEllipse(0, 0, 40, 20, 0x8A5A32));
  sign->setPosition(30, 20);
  Renderer r;
  DrawList list;
  const Matrix stage = Matrix::scaling(2.4, 2.25);  // 800 x 480 shown at 1920 x 1080
  auto rasterAt = [&](double rotation) {
    sign->setRotation(rotation);
    r.build(list, root, stage, 288, 225);
    r.endFrame();
    return list.quads().at(0).raster;
  };
  cairo_surface_t* first = rasterAt(4);
  cairo_surface_reference(first);  // keep the address from being reused
  // Swinging through upright on its way keeps the raster too.
  for (double rotation : {6.0, -3.0, 0.0, 9.0}) {
    EXPECT_EQ(rasterAt(rotation), first) << rotation;
    // Placed turned: its first corner where the shape's own corner goes.
    Point corner = (stage * sign->localMatrix()).apply({0, 0});
    Point placed = list.quads()[0].matrix.apply({2, 2});  // the raster's margin
    EXPECT_NEAR(placed.x, corner.x, 1.5) << rotation;
    EXPECT_NEAR(placed.y, corner.y, 1.5) << rotation;
  }
  // Come to rest upright (a second frame running), it is drawn exactly again, pixel for pixel.
  rasterAt(0);
  EXPECT_NE(rasterAt(0), first);
  EXPECT_FALSE(list.quads()[0].smooth);
  sign->setScale(2);
  cairo_surface_t* upright = cairo_surface_reference(list.quads()[0].raster);
  EXPECT_NE(rasterAt(9), upright);
  cairo_surface_destroy(upright);
  cairo_surface_destroy(first);
}

TEST_F(DrawListTest, ATurningPictureKeepsItsRasterWhileItsScaleBarelyChanges) {
  Group root;
  auto* sign = root.adopt(std::make_shared<Picture>(asset));
  sign->setPosition(30, 20);
  sign->setScale(3);
  Renderer r;
  DrawList list;
  const Matrix stage = Matrix::scaling(2.4, 2.25);
  int made = 0;
  for (double rotation : {-1.2, -0.6, 0.3, 0.9, 1.2, 8.0, 14.0}) {
    sign->setRotation(rotation);
    // Held for two frames: a picture whose scale holds still gets the raster of that very scale.
    for (int frame = 0; frame < 2; ++frame) {
      r.build(list, root, stage, 288, 225);
      made += r.stats().rasterised;
      r.endFrame();
    }
  }
  // The first raster serves every turn; the picture's scale under the uneven stretch moves by far
  // less than 1/32 octave.
  EXPECT_EQ(made, 1);
}

TEST_F(DrawListTest, TheRastersOfAFrameAreDrawnTogetherAsEachIsAlone) {
  // Pictures of several kinds (strokes, a pattern, translucent fills), small and large (drawn in
  // bands: a plain one replayed, one with a pattern read again for each band and resampled), one seen
  // at two scales, one both small and large, one filling a shape; two copies of each, one drawn by a
  // listed frame, one alone.
  const std::string pictures[] = {
      R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="30"><path d="M2,28 C10,-5 30,-5 38,28"
         fill="none" stroke="#123" stroke-width="2.5"/><circle cx="20" cy="18" r="7" fill="#c33" fill-opacity="0.5"/></svg>)svg",
      R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="48" height="24"><defs><pattern id="p" width="6" height="6"
         patternUnits="userSpaceOnUse"><rect width="3" height="6" fill="#8a6"/></pattern></defs>
         <rect width="48" height="24" fill="url(#p)"/></svg>)svg",
      R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="30" height="30"><g opacity="0.6"><rect x="3" y="3"
         width="24" height="24" rx="5" fill="#36c"/></g></svg>)svg",
      R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="250" height="250"><rect width="250" height="250" fill="#8ecbe6"/>
         <circle cx="80" cy="90" r="60" fill="#f4b544" stroke="#2b2320" stroke-width="3"/><path d="M10,240 C80,20
         170,20 240,240" fill="none" stroke="#724" stroke-width="6" stroke-opacity="0.7"/></svg>)svg",
      R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="260" height="240"><defs><pattern id="w" width="20" height="20"
         patternUnits="userSpaceOnUse"><rect width="9" height="20" fill="#c5d4b9"/><circle cx="14" cy="8" r="4"
         fill="#6b4226"/></pattern></defs><rect width="260" height="240" fill="url(#w)"/><rect x="30" y="40"
         width="120" height="90" fill="#1f6f6b"/></svg>)svg",
  };
  std::vector<std::shared_ptr<RasterPicture>> listed, alone;
  // Band threads for each copy: those of the listed frame's pictures draw the whole batch.
  auto ahead = std::make_shared<RasterAhead>(), aheadAlone = std::make_shared<RasterAhead>();
  for (size_t i = 0; i < std::size(pictures); ++i) {
    auto path = dir / ("small" + std::to_string(i) + ".svg");
    std::ofstream(path) << pictures[i];
    listed.push_back(RasterPicture::fromSvgFile("small", path.string(), nullptr, ahead));
    alone.push_back(RasterPicture::fromSvgFile("small", path.string(), nullptr, aheadAlone));
  }
  struct Seen {
    size_t picture;
    double scale;
  };
  const Seen seen[] = {{0, 1.5}, {0, 2.25}, {1, 1.7}, {2, 2.4}, {3, 2.4}, {4, 2.33}, {4, 0.5}};  // 2.33: drawn at 2.35, on whole tiles
  Group root;
  for (const Seen& s : seen) {
    auto* p = root.adopt(std::make_shared<Picture>(listed[s.picture]));
    p->setScale(s.scale);
    p->setPosition(3.5 * s.scale, 2);
    SCOPED_TRACE(s.picture);
    if (s.picture >= 3 && s.scale > 1) {
      int w = static_cast<int>(std::ceil(listed[s.picture]->width() * s.scale));
      int h = static_cast<int>(std::ceil(listed[s.picture]->height() * s.scale));
      EXPECT_GE(w * h, 512 * 512);  // drawn in bands
    }
  }
  // Shapes filled with pictures, as a jigsaw's pieces are, outlined: painted once the rasters they
  // show are drawn, the large ones' while others are still being drawn; a few with nothing to wait for.
  auto addShapes = [](Group& to, const std::vector<std::shared_ptr<RasterPicture>>& from) {
    struct Shape {
      int picture;  // -1: a plain fill
      double scale, x, y;
    };
    const Shape shapes[] = {{1, 1.3, 0, 0},  {3, 2.4, 5, 4},   {3, 2.4, 120, 30}, {3, 2.4, 60, 150},
                            {4, 2.33, 9, 9}, {4, 2.33, 200, 90}, {-1, 2.4, 30, 60}, {-1, 1.5, 150, 10}};
    for (const Shape& s : shapes) {
      auto piece = std::make_shared<Drawing>();
      piece->sketch().outline(2, 0x000000, s.picture < 0 ? 0.5 : 1, true);
      if (s.picture >= 0)
        piece->sketch().fillWithPicture(from[s.picture]);
      else
        piece->sketch().fillColour(0xFFFFFF, 0.5);
      piece->sketch().addCircle(20, 12, 10);
      piece->sketch().closeFill();
      piece->setScale(s.scale);
      piece->setPosition(s.x, s.y);
      to.adopt(piece);
    }
  };
  addShapes(root, listed);

  Renderer r;
  DrawList list;
  r.build(list, root, {}, 300, 200);
  auto same = [](cairo_surface_t* a, cairo_surface_t* b) {
    cairo_surface_flush(a);
    cairo_surface_flush(b);
    return cairo_image_surface_get_width(a) == cairo_image_surface_get_width(b) &&
           cairo_image_surface_get_height(a) == cairo_image_surface_get_height(b) &&
           std::memcmp(cairo_image_surface_get_data(a), cairo_image_surface_get_data(b),
                       size_t(cairo_image_surface_get_stride(a)) * cairo_image_surface_get_height(a)) == 0;
  };
  std::vector<Seen> all(std::begin(seen), std::end(seen));
  all.push_back({1, 1.3});  // the shape's fill
  for (const Seen& s : all) {
    SCOPED_TRACE(std::to_string(s.picture) + " at " + std::to_string(s.scale));
    ASSERT_TRUE(listed[s.picture]->hasRasterAt(s.scale, s.scale));  // made by the frame, not here
    EXPECT_TRUE(same(listed[s.picture]->rasterAt(s.scale, s.scale), alone[s.picture]->rasterAt(s.scale, s.scale)));
  }
  // The same frame of pictures whose rasters are all made already: every shape as painted above.
  Group again;
  for (const Seen& s : seen) {
    auto* p = again.adopt(std::make_shared<Picture>(alone[s.picture]));
    p->setScale(s.scale);
    p->setPosition(3.5 * s.scale, 2);
  }
  addShapes(again, alone);
  Renderer r2;
  DrawList list2;
  r2.build(list2, again, {}, 300, 200);
  ASSERT_EQ(list.quads().size(), list2.quads().size());
  for (size_t i = 0; i < list.quads().size(); ++i)
    EXPECT_TRUE(same(list.quads()[i].raster, list2.quads()[i].raster)) << "quad " << i;
  r.endFrame();
  r2.endFrame();
}
