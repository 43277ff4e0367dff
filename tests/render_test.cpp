// Drawing the display tree, pictures, the glow, and off-screen bitmaps.
#include <gtest/gtest.h>
#include <librsvg/rsvg.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "raster_picture.h"
#include "renderer.h"
#include "svg_raster.h"
#include "sketch.h"
#include "test_shapes.h"

using namespace lk;

namespace {

constexpr uint32_t kRed = 0xFF0000;

// Red unless told.
std::shared_ptr<Drawing> rect(double x, double y, double w, double h, uint32_t rgb = kRed, double alpha = 1) {
  return filledRect(x, y, w, h, rgb, alpha);
}

// A device surface on opaque black, read back as 0xAARRGGBB.
class Canvas {
 public:
  Canvas(int w = 100, int h = 100) : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)) {
    clear();
  }
  ~Canvas() { cairo_surface_destroy(surface_); }
  void clear() {
    cairo_t* cr = cairo_create(surface_);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
  }
  void render(Renderer& r, const DisplayObject& root, const Matrix& base = {}) {
    cairo_t* cr = cairo_create(surface_);
    r.render(cr, root, base);
    cairo_destroy(cr);
  }
  void renderObject(Renderer& r, const DisplayObject& obj, const Matrix& m, RenderOptions o) {
    cairo_t* cr = cairo_create(surface_);
    r.renderObject(cr, obj, m, o);
    cairo_destroy(cr);
  }
  // Opaque background: the premultiplied value is the colour.
  uint32_t at(int x, int y) const {
    cairo_surface_flush(surface_);
    auto* row = cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_);
    return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
  }
  int red(int x, int y) const { return (at(x, y) >> 16) & 0xFF; }
  int green(int x, int y) const { return (at(x, y) >> 8) & 0xFF; }

 private:
  cairo_surface_t* surface_;
};

TEST(RendererTest, FillLandsOnThePixelsOfItsTransform) {
  Group root;
  root.setPosition(5, 0);  // the root's own transform counts when it is not the stage
  auto* scaled = root.adopt(rect(0, 0, 10, 10));
  scaled->setPosition(15, 10);
  scaled->setScale(2);  // device 20..40 x 10..30
  auto* turned = root.adopt(rect(0, 0, 10, 4, 0x00FF00));
  turned->setPosition(45, 50);
  turned->setRotation(90);  // device x 46..50, y 50..60

  Canvas canvas;
  Renderer r;
  canvas.render(r, root);
  EXPECT_EQ(canvas.at(20, 10), kRed);
  EXPECT_EQ(canvas.at(39, 29), kRed);
  EXPECT_EQ(canvas.at(19, 15), 0u);
  EXPECT_EQ(canvas.at(40, 15), 0u);
  EXPECT_EQ(canvas.at(25, 30), 0u);
  EXPECT_EQ(canvas.at(46, 59), 0x00FF00u);
  EXPECT_EQ(canvas.at(49, 50), 0x00FF00u);
  EXPECT_EQ(canvas.at(45, 55), 0u);
  EXPECT_EQ(canvas.at(50, 55), 0u);

  canvas.clear();
  canvas.render(r, root, Matrix::translation(0, 50));
  EXPECT_EQ(canvas.at(20, 60), kRed);
  EXPECT_EQ(canvas.at(20, 10), 0u);
}

TEST(RendererTest, AlphaMultipliesDownAndHiddenObjectsVanish) {
  Group root;
  auto group = std::make_shared<Group>();
  group->setAlpha(0.5);
  auto* faded = group->adopt(rect(0, 0, 10, 10, 0xFFFFFF));
  faded->setAlpha(0.5);
  auto* hidden = group->adopt(rect(20, 0, 10, 10, 0xFFFFFF));
  hidden->setVisible(false);
  root.adopt(group);

  Canvas canvas;
  Renderer r;
  canvas.render(r, root);
  EXPECT_NEAR(canvas.red(5, 5), 64, 1);
  EXPECT_EQ(canvas.at(25, 5), 0u);

  // Off-screen draws may ignore the root's own alpha and visibility, never its children's.
  group->setVisible(false);
  canvas.clear();
  canvas.renderObject(r, *group, {}, {.ignoreRootAlpha = true});
  EXPECT_NEAR(canvas.red(5, 5), 128, 1);
  EXPECT_EQ(canvas.at(25, 5), 0u);
  canvas.clear();
  canvas.renderObject(r, *group, {}, {});
  EXPECT_EQ(canvas.at(5, 5), 0u);
  // Coverage renders paint everything at full strength.
  canvas.renderObject(r, *group, {}, {.ignoreRootAlpha = true, .opaquePaint = true});
  EXPECT_EQ(canvas.at(5, 5), 0xFFFFFFu);
}

TEST(RendererTest, ClipRectCutsDrawingInLocalSpace) {
  Group root;
  auto holder = std::make_shared<Group>();
  holder->setClipRect(Rect{0, 0, 10, 5});
  holder->adopt(rect(0, 0, 40, 40));
  holder->setScale(2);  // the clip covers device 0..20 x 0..10
  root.adopt(holder);

  Canvas canvas;
  Renderer r;
  canvas.render(r, root);
  EXPECT_EQ(canvas.at(19, 9), kRed);
  EXPECT_EQ(canvas.at(20, 5), 0u);
  EXPECT_EQ(canvas.at(5, 10), 0u);
}

struct PictureTest : ::testing::Test {
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("lk_render_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "bar.svg") << R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10">
      <rect x="0" y="0" width="20" height="10" fill="#ff0000"/></svg>)";
    asset = RasterPicture::fromSvgFile("bar", (dir / "bar.svg").string());
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::filesystem::path dir;
  std::shared_ptr<RasterPicture> asset;
};

TEST_F(PictureTest, DrawsOnWholePixelsAndRasterisesOncePerScale) {
  Group root;
  auto* pic = root.adopt(std::make_shared<Picture>(asset));
  pic->setPosition(10.4, 20.6);  // lands on 10, 21
  pic->setScale(2);              // 40 x 20 device pixels

  Canvas canvas;
  Renderer r;
  canvas.render(r, root);
  EXPECT_EQ(r.stats().rasterised, 1);
  EXPECT_EQ(r.stats().pictures, 1);
  EXPECT_EQ(canvas.at(10, 21), kRed);  // a fractional position would have blended this edge
  EXPECT_EQ(canvas.at(49, 40), kRed);
  EXPECT_EQ(canvas.at(9, 30), 0u);
  EXPECT_EQ(canvas.at(50, 30), 0u);
  EXPECT_EQ(canvas.at(30, 41), 0u);
  r.endFrame();
  EXPECT_EQ(r.stats().rasterised, 1);  // the finished frame's counts stay readable

  for (int frame = 0; frame < 3; ++frame) {
    canvas.render(r, root);
    EXPECT_EQ(r.stats().rasterised, 0);
    EXPECT_EQ(r.stats().pictures, 1);
    r.endFrame();
  }
  EXPECT_EQ(asset->rasterCount(), 1u);

  // While the scale moves the cached raster stands in; the exact one comes once it holds still.
  pic->setScale(2.15);
  canvas.render(r, root);
  EXPECT_EQ(r.stats().rasterised, 0);
  EXPECT_EQ(r.stats().standIns, 1);
  EXPECT_EQ(canvas.at(15, 25), kRed);
  EXPECT_TRUE(r.wantsAnotherFrame());  // the host draws again, even with nothing else to show
  r.endFrame();
  canvas.render(r, root);
  EXPECT_EQ(r.stats().rasterised, 1);
  EXPECT_FALSE(r.wantsAnotherFrame());
  EXPECT_EQ(asset->rasterCount(), 2u);
  EXPECT_TRUE(asset->hasRasterAt(2.15, 2.15));
  r.endFrame();
  // The scale no longer shown has no use: its raster goes at the end of the frame.
  EXPECT_EQ(asset->rasterCount(), 1u);
  EXPECT_FALSE(asset->hasRasterAt(2, 2));

  // A raster much smaller than the scale would smear stretched: a growing picture is drawn anew, while
  // a shrinking one is drawn from the larger raster it had.
  pic->setScale(3);
  canvas.render(r, root);
  EXPECT_EQ(r.stats().rasterised, 1);
  EXPECT_EQ(r.stats().standIns, 0);
  r.endFrame();
  canvas.render(r, root);
  r.endFrame();
  pic->setScale(1);
  canvas.render(r, root);
  EXPECT_EQ(r.stats().rasterised, 0);
  EXPECT_EQ(r.stats().standIns, 1);
  r.endFrame();
  pic->setScale(3);

  // Out of sight, a picture is neither drawn nor rasterised.
  pic->setPosition(500, 0);
  pic->setScale(5);
  canvas.render(r, root);
  EXPECT_EQ(r.stats().pictures, 0);
  EXPECT_EQ(asset->rasterCount(), 1u);
}

TEST_F(PictureTest, ManyStageSizesLeaveOnlyTheRastersOfTheScalesShown) {
  // One asset seen at two scales at once, through 150 stage sizes.
  Group stage;
  auto* world = stage.adopt(std::make_shared<Group>());
  world->adopt(std::make_shared<Picture>(asset));
  auto* big = world->adopt(std::make_shared<Picture>(asset));
  big->setScale(2);
  Canvas canvas;
  Renderer r;
  for (int size = 0; size < 150; ++size) {
    world->setScale(1 + size / 100.0);
    for (int frame = 0; frame < 3; ++frame) {  // the stand-in frame, then the exact rasters
      canvas.render(r, stage);
      r.endFrame();
    }
    ASSERT_EQ(asset->rasterCount(), 2u) << "stage scale " << 1 + size / 100.0;
  }
  EXPECT_TRUE(asset->hasRasterAt(2.49, 2.49));
  EXPECT_TRUE(asset->hasRasterAt(4.98, 4.98));
}

// A hit test reads the raster that is there; without one it draws a small tile around the point at the
// scale the picture is shown at, never a whole raster, and keeps only a few tiles.
TEST_F(PictureTest, AHitTestReadsTheRasterThereOrASmallTileNeverAWholeRaster) {
  std::ofstream(dir / "half.svg") << R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100">
      <rect x="0" y="0" width="60" height="100" fill="#ff0000"/></svg>)";
  auto half = RasterPicture::fromSvgFile("half", (dir / "half.svg").string());
  Group root;
  auto* pic = root.adopt(std::make_shared<Picture>(half));
  pic->setScale(2);
  struct Case {
    Point at;
    bool hit;
  };
  const Case cases[] = {{{59.8, 50}, true}, {{60.2, 50}, false}, {{0, 0}, true}, {{199, 99}, false},
                        {{30, 99.6}, true}, {{-1, 50}, false},  {{61, 5}, false}};
  for (const Case& c : cases) EXPECT_EQ(pic->contentContains(c.at), c.hit) << c.at.x << "," << c.at.y;
  EXPECT_EQ(half->rasterCount(), 0u);
  EXPECT_GE(half->hitTileCount(), 1u);
  EXPECT_LE(half->hitTileCount(), 4u);

  // Once drawn, the raster answers.
  Canvas canvas(400, 200);
  Renderer r;
  canvas.render(r, root);
  EXPECT_EQ(half->rasterCount(), 1u);
  half->dropRasters();
  canvas.render(r, root);
  for (const Case& c : cases) EXPECT_EQ(pic->contentContains(c.at), c.hit) << c.at.x << "," << c.at.y;
  EXPECT_EQ(half->hitTileCount(), 0u);
}

// The rasters of every picture share one byte budget: the least recently drawn go first, but never
// one the current frame has drawn.
TEST_F(PictureTest, RastersShareAByteBudgetAndTheLeastRecentlyDrawnGoFirst) {
  auto budget = std::make_shared<RasterBudget>();
  std::vector<std::shared_ptr<RasterPicture>> assets;
  Group root;
  std::vector<DisplayObject*> pics;
  for (int i = 0; i < 3; ++i) {
    assets.push_back(RasterPicture::fromSvgFile("bar", (dir / "bar.svg").string(), budget));
    pics.push_back(root.adopt(std::make_shared<Picture>(assets.back())));
    pics.back()->setPosition(0, i * 12);
  }
  const size_t one = 20 * 4 * 10;  // a 20 x 10 raster
  budget->setLimit(2 * one);
  Canvas canvas;
  Renderer r;
  auto frame = [&](std::vector<bool> shown) {
    for (int i = 0; i < 3; ++i) pics[i]->setVisible(shown[i]);
    canvas.clear();
    canvas.render(r, root);
    r.endFrame();
  };
  frame({true, false, false});
  frame({false, true, false});
  EXPECT_EQ(budget->bytes(), 2 * one);
  frame({false, false, true});  // the first goes
  EXPECT_EQ(assets[0]->rasterCount(), 0u);
  EXPECT_EQ(assets[1]->rasterCount(), 1u);
  EXPECT_EQ(assets[2]->rasterCount(), 1u);
  EXPECT_EQ(budget->bytes(), 2 * one);
  frame({true, true, true});  // one frame needs all three: it gets them, over the limit
  EXPECT_EQ(r.stats().pictures, 3);
  EXPECT_EQ(canvas.at(5, 5), kRed);
  EXPECT_EQ(budget->bytes(), 3 * one);
  EXPECT_EQ(budget->peakBytes(), 3 * one);
  frame({false, false, true});  // back under the limit once the next raster comes
  budget->setLimit(one);
  EXPECT_EQ(budget->bytes(), one);
  EXPECT_EQ(assets[2]->rasterCount(), 1u);
  assets[2]->dropRasters();
  EXPECT_EQ(budget->bytes(), 0u);
}

TEST(RendererTest, GlowColoursPixelsAroundTheShape) {
  Group root;
  auto* shape = root.adopt(rect(30, 30, 20, 20));
  shape->setGlow(GlowFilter{Color{0x00FF00, 1}, 8, 8, 2, 2});

  Canvas canvas;
  Renderer r;
  canvas.render(r, root);
  EXPECT_EQ(canvas.at(40, 40), kRed);  // the object is drawn over its glow
  for (auto [x, y] : {std::pair{27, 40}, {52, 40}, {40, 27}, {40, 52}}) {
    SCOPED_TRACE(testing::Message() << x << "," << y);
    EXPECT_GT(canvas.green(x, y), 40);
    EXPECT_EQ(canvas.red(x, y), 0);
  }
  EXPECT_EQ(canvas.at(5, 5), 0u);
  EXPECT_EQ(canvas.at(70, 40), 0u);
}

// --- Bitmap ---

const ColorTransform kAsRed{1, 1, 1, 1, 255, -255, -255, 255};
const ColorTransform kAsWhite{1, 1, 1, 1, 255, 255, 255, 255};

TEST(BitmapTest, DifferenceOfTwoSquaresMarksExactlyTheirOverlap) {
  auto a = rect(0, 0, 60, 60, 0x336699);
  auto b = rect(0, 0, 50, 50, 0x123456, 0.5);  // the fill's own alpha is overridden by the offset
  a->setPosition(500, 500);                    // the object's own transform is replaced by the draw's

  Bitmap picture(100, 100);
  picture.draw(*a, Matrix::translation(10, 10), kAsRed);
  picture.draw(*b, Matrix::translation(40, 30), kAsWhite, BlendMode::Difference);
  EXPECT_EQ(picture.boundsOfColour(0xFFFFFFFF, 0xFF00FFFF), (Rect{40, 30, 30, 40}));
  EXPECT_EQ(picture.argbAt(15, 15), 0xFFFF0000u);  // first only
  EXPECT_EQ(picture.argbAt(85, 75), 0xFFFFFFFFu);  // second only
  EXPECT_EQ(picture.argbAt(5, 5), 0xFF000000u);    // neither
  EXPECT_EQ(picture.argbAt(55, 55), 0xFF00FFFFu);

  // A half-covered column of pixels blends, so it is not the exact colour.
  Bitmap shifted(100, 100);
  shifted.draw(*a, Matrix::translation(10, 10), kAsRed);
  shifted.draw(*b, Matrix::translation(40.5, 30), kAsWhite, BlendMode::Difference);
  EXPECT_EQ(shifted.boundsOfColour(0xFFFFFFFF, 0xFF00FFFF), (Rect{41, 30, 29, 40}));

  // Under a scale the overlap follows the matrix.
  Bitmap scaled(100, 100);
  scaled.draw(*a, Matrix::scaling(0.5, 0.5), kAsRed);  // 0..30
  scaled.draw(*b, Matrix{1, 0, 0, 1, 20, 25}, kAsWhite, BlendMode::Difference);
  EXPECT_EQ(scaled.boundsOfColour(0xFFFFFFFF, 0xFF00FFFF), (Rect{20, 25, 10, 5}));
}

TEST(BitmapTest, NormalDrawComposesOverWhatIsThere) {
  Bitmap picture(20, 20, false, 0xFF0000FF);
  auto half = rect(0, 0, 10, 10, 0xFF0000, 0.5);
  picture.draw(*half, {});
  uint32_t p = picture.argbAt(5, 5);
  EXPECT_EQ(p >> 24, 0xFFu);
  EXPECT_NEAR((p >> 16) & 0xFF, 128, 1);
  EXPECT_NEAR(p & 0xFF, 127, 1);
  EXPECT_EQ(picture.argbAt(15, 15), 0xFF0000FFu);

  // A colour transform scales the colour and keeps the alpha.
  Bitmap clear(20, 20, true, 0);
  clear.draw(*half, {}, ColorTransform{0, 1, 1, 1, 0, 200, 0, 0});
  uint32_t q = clear.argbAt(5, 5);
  EXPECT_NEAR(q >> 24, 128, 1);
  EXPECT_EQ((q >> 16) & 0xFF, 0u);
  EXPECT_NEAR((q >> 8) & 0xFF, 200, 2);
  EXPECT_EQ(clear.argbAt(15, 15), 0u);
}

TEST(BitmapTest, PixelsAndColourBounds) {
  Bitmap opaque(10, 10);
  opaque.setArgbAt(3, 4, 0x0012AB34);  // an opaque picture keeps every pixel opaque
  EXPECT_EQ(opaque.argbAt(3, 4), 0xFF12AB34u);
  EXPECT_EQ(opaque.argbAt(-1, 0), 0u);
  opaque.setArgbAt(7, 8, 0xFF12AB00);
  EXPECT_EQ(opaque.boundsOfColour(0xFFFFFF00, 0xFF12AB00), (Rect{3, 4, 5, 5}));
  EXPECT_EQ(opaque.boundsOfColour(0xFFFFFFFF, 0xFF12AB00), (Rect{7, 8, 1, 1}));
  EXPECT_EQ(opaque.boundsOfColour(0xFFFFFFFF, 0xFF000000, false), (Rect{3, 4, 5, 5}));
  EXPECT_EQ(opaque.boundsOfColour(0xFFFFFFFF, 0xFFFFFFFF), Rect{});

  Bitmap transparent(4, 4, true, 0);
  transparent.setArgbAt(1, 1, 0x80FF0000);
  EXPECT_EQ(transparent.argbAt(1, 1), 0x80FF0000u);
  EXPECT_EQ(transparent.argbAt(0, 0), 0u);
  EXPECT_THROW(Bitmap(-1, 5), std::invalid_argument);
  Bitmap empty(0, 5);
  empty.draw(*rect(0, 0, 5, 5), {});
  EXPECT_EQ(empty.boundsOfColour(0, 0), Rect{});
}

}  // namespace

// Pictures made ahead are made on the worker, in order, as many as the budget holds beside what the
// last frame showed; a frame that shows one then copies its pixels and rasterises nothing.
TEST_F(PictureTest, PicturesPreparedAheadAreDrawnWithoutRasterisingWithinTheBudget) {
  // Each 20 x 10 picture at scale 4 is 80 x 40 pixels: 12800 bytes.
  auto budget = std::make_shared<RasterBudget>(3 * 12800);
  SvgPictureReader reader(budget);
  std::vector<std::shared_ptr<PictureAsset>> pictures;
  for (int i = 0; i < 5; ++i) pictures.push_back(reader.open("bar" + std::to_string(i), (dir / "bar.svg").string()));
  std::vector<PictureAhead> ahead;
  for (auto& p : pictures) ahead.push_back({p, 4, 4});
  reader.prepareAhead(ahead);
  reader.ahead().waitIdle();
  EXPECT_EQ(reader.ahead().made(), 3u);  // the first three fit
  auto* first = dynamic_cast<RasterPicture*>(pictures[0].get());
  auto* last = dynamic_cast<RasterPicture*>(pictures[4].get());
  EXPECT_TRUE(first->hasRasterAt(4, 4));
  EXPECT_FALSE(last->hasRasterAt(4, 4));

  Group root;
  auto* pic = root.adopt(std::make_shared<Picture>(pictures[0]));
  pic->setScale(4);
  Canvas canvas;
  Renderer r;
  canvas.render(r, root);
  EXPECT_EQ(r.stats().rasterised, 0);
  EXPECT_EQ(r.stats().pictures, 1);
  EXPECT_EQ(canvas.at(0, 0), kRed);
  EXPECT_EQ(canvas.at(79, 39), kRed);
  EXPECT_NE(canvas.at(80, 40), kRed);
  r.endFrame();

  // Asked again, those made stay and the frame's picture is held; only what fits beside them is made.
  reader.prepareAhead(ahead);
  reader.ahead().waitIdle();
  EXPECT_EQ(reader.ahead().made(), 3u);
  EXPECT_LE(budget->bytes(), budget->limit());
}

// What the worker is making counts in the budget from the moment it is asked for: the rasters of a
// view left behind make room at once, so that they and the worker's waiting rasters never together
// exceed the limit.
TEST_F(PictureTest, RastersMadeAheadAreCountedBeforeTheyAreHandedOver) {
  const size_t one = 80 * 4 * 40;  // a 20 x 10 picture at scale 4
  auto budget = std::make_shared<RasterBudget>(3 * one);
  SvgPictureReader reader(budget);
  std::vector<std::shared_ptr<PictureAsset>> pictures;
  for (int i = 0; i < 6; ++i) pictures.push_back(reader.open("bar" + std::to_string(i), (dir / "bar.svg").string()));
  auto ahead = [&](size_t from, size_t to) {
    std::vector<PictureAhead> list;
    for (size_t i = from; i < to; ++i) list.push_back({pictures[i], 4, 4});
    return list;
  };
  reader.prepareAhead(ahead(0, 3));
  reader.ahead().waitIdle();
  EXPECT_EQ(budget->bytes(), 3 * one);
  EXPECT_EQ(budget->reserved(), 0u);  // all handed over
  budget->endFrame();
  budget->endFrame();  // none of them on screen

  reader.prepareAhead(ahead(3, 5));
  // Before the worker hands anything over, two of the old ones are gone to make room.
  EXPECT_EQ(budget->reserved(), 2 * one);
  EXPECT_EQ(budget->bytes(), one);
  reader.ahead().waitIdle();
  EXPECT_EQ(budget->reserved(), 0u);
  EXPECT_EQ(budget->bytes(), 3 * one);
  EXPECT_TRUE(dynamic_cast<RasterPicture*>(pictures[0].get())->hasRasterAt(4, 4) ||
              dynamic_cast<RasterPicture*>(pictures[1].get())->hasRasterAt(4, 4) ||
              dynamic_cast<RasterPicture*>(pictures[2].get())->hasRasterAt(4, 4));
  EXPECT_TRUE(dynamic_cast<RasterPicture*>(pictures[4].get())->hasRasterAt(4, 4));
  EXPECT_LE(budget->peakBytes(), budget->limit());
}

// The first frame's rasters are drawn at once, large ones in bands and small ones side by side, each
// the same pixels as the drawing thread makes alone; a list asked ahead after them drops none of them.
TEST_F(PictureTest, PicturesForTheFirstFrameAreDrawnAsAloneAndOutlastTheNextAheadList) {
  const std::pair<std::string, std::string> files[] = {
      // Large, plain shapes (replayed in bands) and patterned (each band reads its own).
      {"wide", R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="600" height="480"><defs><linearGradient id="g">
         <stop offset="0" stop-color="#c84"/><stop offset="1" stop-color="#248"/></linearGradient></defs>
         <rect width="600" height="480" fill="url(#g)"/><circle cx="300" cy="240" r="170" fill="none" stroke="#fe2"
         stroke-width="9"/></svg>)svg"},
      {"wall", R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="600" height="480"><defs><pattern id="p" width="6"
         height="6" patternUnits="userSpaceOnUse"><rect width="3" height="6" fill="#8a6"/></pattern></defs>
         <rect width="600" height="480" fill="url(#p)"/><path d="M0,0 L600,480" stroke="#123" stroke-width="3"/></svg>)svg"},
      {"knob", R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="30"><path d="M2,28 C10,-5 30,-5 38,28"
         fill="none" stroke="#123" stroke-width="2.5"/><circle cx="20" cy="18" r="7" fill="#c33" fill-opacity="0.5"/></svg>)svg"},
      {"bar", ""},
  };
  for (const auto& [name, text] : files)
    if (!text.empty()) std::ofstream(dir / (name + ".svg")) << text;
  SvgPictureReader reader;
  std::vector<PictureAhead> first;
  std::vector<std::shared_ptr<RasterPicture>> alone;
  const double scales[] = {1, 1.25, 2.4, 3};
  for (size_t i = 0; i < std::size(files); ++i) {
    std::string path = (dir / (files[i].first + ".svg")).string();
    first.push_back({reader.open(files[i].first, path), scales[i], scales[i]});
    alone.push_back(RasterPicture::fromSvgFile(files[i].first, path));
  }
  auto later = reader.open("later", (dir / "bar.svg").string());
  reader.prepareFirst(first);
  reader.prepareAhead({{later, 2, 2}});  // replaces what was asked ahead, not the first frame's
  reader.ahead().waitIdle();
  EXPECT_EQ(reader.ahead().made(), std::size(files) + 1);
  EXPECT_EQ(reader.ahead().firstBytes(), 0u);
  for (size_t i = 0; i < std::size(files); ++i) {
    SCOPED_TRACE(files[i].first);
    auto* made = dynamic_cast<RasterPicture*>(first[i].asset.get());
    ASSERT_TRUE(made->hasRasterAt(scales[i], scales[i]));
    cairo_surface_t* a = made->rasterAt(scales[i], scales[i]);
    cairo_surface_t* b = alone[i]->rasterAt(scales[i], scales[i]);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    cairo_surface_flush(a);
    cairo_surface_flush(b);
    ASSERT_EQ(cairo_image_surface_get_width(a), cairo_image_surface_get_width(b));
    ASSERT_EQ(cairo_image_surface_get_height(a), cairo_image_surface_get_height(b));
    EXPECT_EQ(std::memcmp(cairo_image_surface_get_data(a), cairo_image_surface_get_data(b),
                          size_t(cairo_image_surface_get_stride(a)) * cairo_image_surface_get_height(a)),
              0);
  }
  EXPECT_TRUE(dynamic_cast<RasterPicture*>(later.get())->hasRasterAt(2, 2));
  EXPECT_LE(reader.budget()->bytes(), reader.budget()->limit());
  EXPECT_EQ(reader.budget()->reserved(), 0u);
}

// A full budget makes room before a raster is made, on the drawing thread and for the worker alike, so
// that the new raster is made on the pages of the one it pushes out instead of on fresh ones.
TEST_F(PictureTest, RastersAreMadeOnThePagesOfThoseEvictedForThem) {
  const size_t one = 128 * 4 * 64;  // a 20 x 10 picture at scale 6.4: whole pages
  ASSERT_EQ(one % PagePool::pageBytes(), 0u);
  auto budget = std::make_shared<RasterBudget>(2 * one);
  SvgPictureReader reader(budget);
  std::vector<std::shared_ptr<RasterPicture>> pictures;
  for (int i = 0; i < 4; ++i)
    pictures.push_back(std::dynamic_pointer_cast<RasterPicture>(reader.open("bar" + std::to_string(i), (dir / "bar.svg").string())));
  const std::shared_ptr<PagePool>& pages = budget->pages();
  ASSERT_NE(pictures[0]->rasterAt(6.4, 6.4), nullptr);
  ASSERT_NE(pictures[1]->rasterAt(6.4, 6.4), nullptr);
  EXPECT_EQ(pages->mapped(), 2u);
  budget->endFrame();
  budget->endFrame();  // neither on screen

  // Drawn in a frame: the least recently used goes first and the new one takes its pages.
  ASSERT_NE(pictures[0]->rasterAt(6.4, 6.4), nullptr);
  unsigned char* oldest = cairo_image_surface_get_data(pictures[1]->rasterAt(6.4, 6.4));
  ASSERT_NE(pictures[0]->rasterAt(6.4, 6.4), nullptr);
  budget->endFrame();
  budget->endFrame();
  cairo_surface_t* third = pictures[2]->rasterAt(6.4, 6.4);
  ASSERT_NE(third, nullptr);
  EXPECT_FALSE(pictures[1]->hasRasterAt(6.4, 6.4));
  EXPECT_EQ(cairo_image_surface_get_data(third), oldest);
  EXPECT_EQ(pages->mapped(), 2u);
  EXPECT_EQ(pages->reused(), 1u);
  EXPECT_EQ(budget->bytes(), 2 * one);
  budget->endFrame();
  budget->endFrame();

  // Made ahead: the room reserved for it is the evicted raster's pages, kept for the worker.
  reader.prepareAhead({{pictures[3], 6.4, 6.4}});
  reader.ahead().waitIdle();
  EXPECT_TRUE(pictures[3]->hasRasterAt(6.4, 6.4));
  EXPECT_EQ(pages->mapped(), 2u);
  EXPECT_EQ(pages->reused(), 2u);
  EXPECT_EQ(budget->bytes() + pages->kept(), 2 * one);
}

// A picture with a patterned fill is drawn on whole tiles first and resampled: room is made for that
// drawing too, so that view after view it is made on pages kept and nothing is mapped afresh.
TEST_F(PictureTest, PatternedPicturesDrawnOneAfterAnotherReuseTheirPages) {
  std::ofstream(dir / "wall.svg") << R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10">
    <defs><pattern id="p" width="3" height="3" patternUnits="userSpaceOnUse"><rect width="2" height="2" fill="#8a6"/>
    </pattern></defs><rect width="20" height="10" fill="url(#p)"/></svg>)svg";
  const size_t one = 128 * 4 * 64;  // at scale 6.4
  auto budget = std::make_shared<RasterBudget>(3 * one);
  SvgPictureReader reader(budget);
  const std::shared_ptr<PagePool>& pages = budget->pages();
  std::vector<std::shared_ptr<RasterPicture>> pictures;
  size_t mappedAfterTwo = 0;
  for (int i = 0; i < 8; ++i) {
    pictures.push_back(std::dynamic_pointer_cast<RasterPicture>(reader.open("wall" + std::to_string(i), (dir / "wall.svg").string())));
    ASSERT_NE(pictures.back()->rasterAt(6.4, 6.4), nullptr);
    budget->endFrame();
    budget->endFrame();
    EXPECT_LE(budget->bytes() + pages->kept(), budget->limit());
    if (i == 1) mappedAfterTwo = pages->mapped();
  }
  EXPECT_GT(mappedAfterTwo, 0u);
  EXPECT_EQ(pages->mapped(), mappedAfterTwo);
  EXPECT_GE(pages->reused(), 12u);  // the raster and its drawing on whole tiles, six times
}

// A large raster the frame asks for while the worker is drawing it is the worker's drawing, whose
// resampling the frame's band threads take a share of: the same pixels as one drawing of it alone.
TEST_F(PictureTest, ARasterClaimedWhileTheWorkerDrawsItIsTheSameAsOneDrawing) {
  // A patterned wall, drawn on whole tiles and resampled, that takes the worker a while.
  std::string text = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="800" height="480"><defs>
      <pattern id="w" width="22" height="22" patternUnits="userSpaceOnUse"><rect width="22" height="22" fill="#cfdcc4"/>
      <rect width="9" height="22" fill="#8a6"/><circle cx="15" cy="11" r="3" fill="#246"/></pattern></defs>
      <rect width="800" height="480" fill="url(#w)"/>)svg";
  for (int i = 0; i < 150; ++i)
    text += "<circle cx=\"" + std::to_string(i * 53 % 800) + "\" cy=\"" + std::to_string(i * 37 % 480) +
            "\" r=\"30\" fill=\"#c33\" fill-opacity=\"0.4\" stroke=\"#222\" stroke-width=\"2\"/>";
  text += "</svg>";
  std::ofstream(dir / "wall.svg") << text;
  const double sx = 2.4, sy = 2.25;
  auto alone = RasterPicture::fromSvgFile("wall", (dir / "wall.svg").string());
  auto budget = std::make_shared<RasterBudget>();
  // The frame's own drawing alone, as the worker draws: one thread, no bands.
  std::string why;
  RsvgHandle* svg = openSvgFile((dir / "wall.svg").string(), &why);
  ASSERT_NE(svg, nullptr) << why;
  cairo_surface_t* one = drawSvgRaster(svg, (dir / "wall.svg").string(), 800, 480, sx, sy, 1920, 1080,
                                       patternGrainOf(text), 1);
  g_object_unref(svg);
  ASSERT_NE(one, nullptr);
  int byWorker = 0;
  for (int attempt = 0; attempt < 6 && byWorker < 2; ++attempt) {
    SvgPictureReader reader(budget);
    auto picture = reader.open("wall", (dir / "wall.svg").string());
    auto* raster = dynamic_cast<RasterPicture*>(picture.get());
    ASSERT_GT(raster->width(), 0);
    reader.prepareAhead({{picture, sx, sy}});
    // Long enough for the worker to have taken it, far shorter than its drawing.
    std::this_thread::sleep_for(std::chrono::milliseconds(2 + attempt));
    cairo_surface_t* s = raster->rasterAt(sx, sy);
    ASSERT_NE(s, nullptr);
    if (reader.ahead().made() == 0) continue;  // asked before the worker took it: drawn in bands here
    ++byWorker;
    ASSERT_EQ(cairo_image_surface_get_height(s), 1080);
    EXPECT_EQ(std::memcmp(cairo_image_surface_get_data(s), cairo_image_surface_get_data(one),
                          size_t(cairo_image_surface_get_stride(one)) * 1080), 0)
        << "attempt " << attempt;
  }
  EXPECT_GT(byWorker, 0);
  cairo_surface_destroy(one);
}
