// Turned quads painted in memory: the picture cairo's bilinear filter makes, to a level or so, and the
// same pixels whatever part of the target is painted.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "draw_list.h"
#include "frame_damage.h"
#include "turned_quad.h"

using namespace lk;

namespace {

constexpr int kW = 160, kH = 120;

// Vector art as the game's pictures are: flat fills with smoothed edges, a translucent one, thin
// lines, and a colour ramp where no two pixels are alike.
cairo_surface_t* artwork(int w, int h) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 0.12, 0.44, 0.42);
  cairo_rectangle(cr, 4, 6, w - 10, h - 14);
  cairo_fill(cr);
  cairo_set_source_rgba(cr, 0.95, 0.79, 0.35, 0.8);
  cairo_arc(cr, w * 0.3, h * 0.5, h * 0.3, 0, 6.3);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0.17, 0.14, 0.13);
  cairo_set_line_width(cr, 1.5);
  for (int i = 0; i < 6; ++i) {
    cairo_move_to(cr, w * 0.55 + i * 5, 8);
    cairo_line_to(cr, w * 0.6 + i * 7, h - 10);
  }
  cairo_stroke(cr);
  cairo_pattern_t* ramp = cairo_pattern_create_linear(0, 0, w, h);
  cairo_pattern_add_color_stop_rgba(ramp, 0, 1, 0, 0.2, 0.9);
  cairo_pattern_add_color_stop_rgba(ramp, 1, 0.1, 0.9, 1, 0.3);
  cairo_set_source(cr, ramp);
  cairo_rectangle(cr, w * 0.1, h * 0.7, w * 0.5, h * 0.25);
  cairo_fill(cr);
  cairo_pattern_destroy(ramp);
  cairo_destroy(cr);
  cairo_surface_flush(s);
  return s;
}

// A target of kW x kH on a grey with a pattern of its own, so that blending over it shows.
cairo_surface_t* backdrop() {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kW, kH);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 0.6, 0.55, 0.5);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 0.2, 0.3, 0.6);
  for (int x = 0; x < kW; x += 16) cairo_rectangle(cr, x, 0, 8, kH);
  cairo_fill(cr);
  cairo_destroy(cr);
  cairo_surface_flush(s);
  return s;
}

uint32_t pixelAt(cairo_surface_t* s, int x, int y) {
  return reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) +
                                           static_cast<size_t>(y) * cairo_image_surface_get_stride(s))[x];
}

// The largest difference of a channel between two targets, and how many pixels differ by more than a
// level.
int worstDifference(cairo_surface_t* a, cairo_surface_t* b, int* differing) {
  int worst = 0;
  *differing = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      uint32_t p = pixelAt(a, x, y), q = pixelAt(b, x, y);
      int d = 0;
      for (int shift : {0, 8, 16}) d = std::max(d, std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)));
      worst = std::max(worst, d);
      if (d > 1) ++*differing;
    }
  return worst;
}

void paintWithCairo(cairo_surface_t* target, const DrawQuad& q) {
  cairo_t* cr = cairo_create(target);
  if (q.clip) {
    cairo_rectangle(cr, q.clip->x, q.clip->y, q.clip->width, q.clip->height);
    cairo_clip(cr);
  }
  cairo_matrix_t cm;
  cairo_matrix_init(&cm, q.matrix.a, q.matrix.b, q.matrix.c, q.matrix.d, q.matrix.tx, q.matrix.ty);
  cairo_set_matrix(cr, &cm);
  cairo_set_source_surface(cr, q.raster, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
  cairo_paint_with_alpha(cr, q.alpha);
  cairo_destroy(cr);
  cairo_surface_flush(target);
}

void paintOwnWay(cairo_surface_t* target, const DrawQuad& q, const PixelRect& area) {
  cairo_surface_flush(target);
  paintTurned(cairo_image_surface_get_data(target), cairo_image_surface_get_stride(target), area, q);
  cairo_surface_mark_dirty(target);
}

struct TurnCase {
  const char* name;
  Matrix matrix;
  double alpha;
  std::optional<PixelRect> clip;
};

void PrintTo(const TurnCase& c, std::ostream* os) { *os << c.name; }

class TurnedQuadTest : public ::testing::TestWithParam<TurnCase> {};

TEST_P(TurnedQuadTest, PaintsWhatCairosBilinearFilterPaints) {
  const TurnCase& c = GetParam();
  cairo_surface_t* art = artwork(120, 80);
  DrawQuad q{art, c.matrix, c.alpha, true, c.clip};
  ASSERT_TRUE(isTurned(q));
  cairo_surface_t* want = backdrop();
  cairo_surface_t* got = backdrop();
  paintWithCairo(want, q);
  PixelRect all{0, 0, kW, kH};
  paintOwnWay(got, q, c.clip ? *c.clip : all);
  int differing = 0;
  // cairo weighs a sample's neighbours in 1/128 of a pixel and truncates; a sample put anywhere else
  // (half a pixel off, a row skipped, an edge lost) would be tens of levels off on these edges.
  EXPECT_LE(worstDifference(want, got, &differing), 3);
  EXPECT_LE(differing, kW * kH / 100);
  cairo_surface_destroy(want);
  cairo_surface_destroy(got);
  cairo_surface_destroy(art);
}

// Painted whole, the target is drawn in stretches and four samples at a time; painted in tiles of
// tileW x tileH, each tile on its own: the two must not differ by a level anywhere.
void expectSameWholeAndInTiles(const TurnCase& c, int tileW, int tileH) {
  cairo_surface_t* art = artwork(120, 80);
  DrawQuad q{art, c.matrix, c.alpha, true, c.clip};
  PixelRect all = c.clip ? *c.clip : PixelRect{0, 0, kW, kH};
  cairo_surface_t* whole = backdrop();
  paintOwnWay(whole, q, all);
  cairo_surface_t* tiled = backdrop();
  for (int y = all.y; y < all.y + all.height; y += tileH)
    for (int x = all.x; x < all.x + all.width; x += tileW)
      paintOwnWay(tiled, q, intersection(all, PixelRect{x, y, tileW, tileH}));
  int differing = 0;
  EXPECT_EQ(worstDifference(whole, tiled, &differing), 0) << "tiles of " << tileW << " x " << tileH;
  cairo_surface_destroy(whole);
  cairo_surface_destroy(tiled);
  cairo_surface_destroy(art);
}

TEST_P(TurnedQuadTest, EveryPixelComesOutTheSameWhateverAreaItIsPaintedIn) {
  expectSameWholeAndInTiles(GetParam(), 29, 13);
}

TEST_P(TurnedQuadTest, EveryPixelComesOutTheSamePaintedOnItsOwn) {
  expectSameWholeAndInTiles(GetParam(), 1, 1);
}

// The picture's top-left corner placed at (x, y), turned by `degrees` and scaled by `scale`.
Matrix placed(double x, double y, double degrees, double scale = 1) {
  return Matrix::compose(x, y, scale, scale, degrees);
}

INSTANTIATE_TEST_SUITE_P(
    Turns, TurnedQuadTest,
    ::testing::Values(TurnCase{"a_slight_swing", placed(20.3, 14.7, 1.2), 1, std::nullopt},
                      TurnCase{"the_other_way", placed(24, 20, -0.4), 1, std::nullopt},
                      TurnCase{"a_quarter_turn_and_more", placed(140, 10, 97), 1, std::nullopt},
                      TurnCase{"upside_down", placed(150.5, 110.5, 180.5), 1, std::nullopt},
                      TurnCase{"turned_and_grown", placed(30, -20, 25, 1.6), 1, std::nullopt},
                      TurnCase{"turned_and_shrunk", placed(40, 30, -15, 0.45), 1, std::nullopt},
                      TurnCase{"sheared", Matrix{1.1, 0.05, 0.3, 0.95, 10, 12}, 1, std::nullopt},
                      TurnCase{"mirrored_and_turned", Matrix{-0.99, 0.1, 0.1, 0.99, 140, 8}, 1, std::nullopt},
                      TurnCase{"faded", placed(20, 10, 3), 0.55, std::nullopt},
                      TurnCase{"clipped", placed(20, 10, -6), 1, PixelRect{30, 20, 70, 50}},
                      TurnCase{"hanging_off_the_target", placed(-50, -30, 8, 1.3), 1, std::nullopt}),
    [](const ::testing::TestParamInfo<TurnCase>& info) { return std::string(info.param.name); });

TEST(TurnedQuadTest, OnlyFilteredQuadsThatTurnOrShearAreTurned) {
  cairo_surface_t* art = artwork(20, 20);
  cairo_surface_t* opaque = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 20, 20);
  EXPECT_TRUE(isTurned({art, placed(5, 5, 10), 1, true, std::nullopt}));
  EXPECT_FALSE(isTurned({art, placed(5, 5, 10), 1, false, std::nullopt}));  // the device's own pixels
  EXPECT_FALSE(isTurned({art, Matrix::scaling(2, 3), 1, true, std::nullopt}));
  EXPECT_FALSE(isTurned({art, Matrix{-1, 0, 0, 1, 20, 0}, 1, true, std::nullopt}));
  EXPECT_FALSE(isTurned({art, Matrix{1, 1, 1, 1, 0, 0}, 1, true, std::nullopt}));  // squashed flat
  EXPECT_FALSE(isTurned({opaque, placed(5, 5, 10), 1, true, std::nullopt}));
  cairo_surface_destroy(art);
  cairo_surface_destroy(opaque);
}

TEST(TurnedQuadTest, TheVectorAndThePortableBlendsAgree) {
  std::mt19937 random(7);
  auto premultiplied = [&] {
    uint32_t a = random() & 0xFF, out = a << 24;
    for (int shift : {16, 8, 0}) out |= (a ? static_cast<uint32_t>(random() % (a + 1)) : 0) << shift;
    return out;
  };
  for (int i = 0; i < 20000; ++i) {
    uint32_t top[2] = {premultiplied(), premultiplied()}, bottom[2] = {premultiplied(), premultiplied()};
    uint32_t x = random() & 255, y = random() & 127;
    if (i < 4) top[0] = top[1] = bottom[0] = bottom[1] = i == 0 ? 0 : 0xFFFFFFFF;  // the extremes
    ASSERT_EQ(blendFour(top, bottom, x, y), blendFourPortable(top, bottom, x, y)) << i;
  }
}

TEST(TurnedQuadTest, FourSamplesAlongARowAreEachWhatTheirOwnBlendGives) {
  std::mt19937 random(9);
  auto premultiplied = [&] {
    uint32_t a = random() & 0xFF, out = a << 24;
    for (int shift : {16, 8, 0}) out |= (a ? static_cast<uint32_t>(random() % (a + 1)) : 0) << shift;
    return out;
  };
  for (int i = 0; i < 20000; ++i) {
    uint32_t top[5], bottom[5];
    for (int k = 0; k < 5; ++k) top[k] = premultiplied(), bottom[k] = premultiplied();
    if (i < 2)
      for (int k = 0; k < 5; ++k) top[k] = bottom[k] = i == 0 ? 0 : 0xFFFFFFFF;  // the extremes
    // Fractions anywhere; steps of up to a pixel, either way, as a turn or a shear gives them.
    const uint32_t fx = random(), fy = random(), stepX = random(), stepY = random();
    uint32_t got[4];
    blendFourAlong(top, bottom, fx, stepX, fy, stepY, got);
    for (uint32_t k = 0; k < 4; ++k)
      ASSERT_EQ(got[k], blendFourPortable(top + k, bottom + k, (fx + k * stepX) >> 24, (fy + k * stepY) >> 25)) << i << " " << k;
  }
}

TEST(TurnedQuadTest, FourPixelsOverTheirOwnGetThePortableLevels) {
  std::mt19937 random(3);
  for (int i = 0; i < 20000; ++i) {
    uint32_t s[4], d[4], got[4];
    for (int k = 0; k < 4; ++k) {
      const uint32_t a = (i + k) % 7 == 0 ? 255 : (i + k) % 7 == 1 ? 0 : random() & 0xFF;
      s[k] = a << 24;
      for (int shift : {16, 8, 0}) s[k] |= (a ? static_cast<uint32_t>(random() % (a + 1)) : 0) << shift;
      d[k] = static_cast<uint32_t>(random());
    }
    overFour(s, d, got);
    for (int k = 0; k < 4; ++k) ASSERT_EQ(got[k], overPortable(s[k], d[k])) << i << " " << k;
  }
}

TEST(TurnedQuadTest, AStretchUnderOneColourGetsThePortableLevels) {
  std::mt19937 random(5);
  for (int i = 0; i < 2000; ++i) {
    uint32_t a = i < 2 ? (i == 0 ? 0 : 254) : random() % 255, colour = a << 24;
    for (int shift : {16, 8, 0}) colour |= (a ? static_cast<uint32_t>(random() % (a + 1)) : 0) << shift;
    std::vector<uint32_t> got(static_cast<size_t>(random() % 13)), want;
    for (uint32_t& p : got) p = static_cast<uint32_t>(random());
    for (uint32_t p : got) want.push_back(overPortable(colour, p));
    overStretch(got.data(), static_cast<int>(got.size()), colour);
    ASSERT_EQ(got, want) << i;
  }
}

}  // namespace
