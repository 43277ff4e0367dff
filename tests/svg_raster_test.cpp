// Pattern tiles drawn on whole pixels, and rasters drawn in bands.
#include <gtest/gtest.h>
#include <librsvg/rsvg.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "frame_damage.h"
#include "svg_raster.h"

using namespace lk;

namespace {

struct GrainCase {
  const char* what;
  std::string svg;
  double x, y;
};

std::string pictureWith(const std::string& root, const std::string& pattern) {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" " + root + "><defs>" + pattern +
         "<rect width=\"4\" height=\"4\"/></pattern></defs><rect width=\"80\" height=\"48\" fill=\"url(#p)\"/></svg>";
}

}  // namespace

TEST(SvgRasterTest, PatternGrainIsTheCommonLengthOfTilesAndOffsets) {
  const std::string root = "width=\"80\" height=\"48\" viewBox=\"0 0 80 48\"";
  const GrainCase cases[] = {
      {"one square tile", pictureWith(root, "<pattern id=\"p\" width=\"44\" height=\"44\" patternUnits=\"userSpaceOnUse\">"), 4, 4},
      {"offset by a translation",
       pictureWith(root, "<pattern id=\"p\" width=\"80\" height=\"40\" patternUnits=\"userSpaceOnUse\" "
                         "patternTransform=\"translate(0,444)\">"),
       80, 4},
      {"x and y of the tile", pictureWith(root, "<pattern id=\"p\" x=\"6\" y=\"0.5\" width=\"48\" height=\"48\" patternUnits=\"userSpaceOnUse\">"), 2, 0.5},
      {"view box half the size doubles lengths",
       pictureWith("width=\"160\" height=\"96\" viewBox=\"0 0 80 48\"",
                   "<pattern id=\"p\" width=\"10\" height=\"12\" patternUnits=\"userSpaceOnUse\">"),
       20, 24},
      {"tiles sized by the shape are not snapped", pictureWith(root, "<pattern id=\"p\" width=\"0.5\" height=\"0.5\">"), 0, 0},
      {"a rotated tile is not snapped",
       pictureWith(root, "<pattern id=\"p\" width=\"8\" height=\"8\" patternUnits=\"userSpaceOnUse\" patternTransform=\"rotate(45)\">"),
       0, 0},
      {"percentages are not read", pictureWith(root, "<pattern id=\"p\" width=\"10%\" height=\"8\" patternUnits=\"userSpaceOnUse\">"), 0, 0},
      {"no patterns", "<svg width=\"8\" height=\"8\"><rect width=\"8\" height=\"8\"/></svg>", 0, 0},
  };
  for (const auto& c : cases) {
    PatternGrain g = patternGrainOf(c.svg);
    EXPECT_DOUBLE_EQ(g.x, c.x) << c.what;
    EXPECT_DOUBLE_EQ(g.y, c.y) << c.what;
  }
}

TEST(SvgRasterTest, SnappedScaleLandsGrainOnWholePixelsOrKeepsTheScale) {
  struct {
    double scale, grain, snapped;
  } cases[] = {
      {2.4, 44, 106.0 / 44},  // 105.6 pixels a tile become 106
      {2.25, 44, 2.25},       // already whole
      {2.4, 2, 2.5},
      {2.4, 0, 2.4},          // no patterns
      {2.4, 0.001, 1000},     // a grain finer than a pixel: far too many pixels, the scale is kept
      {1.0, 0.75, 4 / 3.0},   // a third more pixels each way: kept
  };
  for (const auto& c : cases) {
    double s = snappedScale(c.scale, c.grain);
    // Snapped scales are only ever a little larger.
    if (c.snapped > c.scale * 1.12) {
      EXPECT_DOUBLE_EQ(s, c.scale) << c.scale << " " << c.grain;
    } else {
      EXPECT_NEAR(s, c.snapped, 1e-9) << c.scale << " " << c.grain;
      if (c.grain > 0) EXPECT_NEAR(s * c.grain, std::round(s * c.grain), 1e-6);
    }
  }
}

namespace {

struct Drawn {
  cairo_surface_t* s;
  ~Drawn() { cairo_surface_destroy(s); }
};

double meanDifference(cairo_surface_t* a, cairo_surface_t* b, int* worst) {
  int w = cairo_image_surface_get_width(a), h = cairo_image_surface_get_height(a);
  int stride = cairo_image_surface_get_stride(a);
  const unsigned char *pa = cairo_image_surface_get_data(a), *pb = cairo_image_surface_get_data(b);
  long long sum = 0;
  *worst = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w * 4; ++x) {
      int d = std::abs(pa[y * stride + x] - pb[y * stride + x]);
      sum += d;
      *worst = std::max(*worst, d);
    }
  return sum / double(w * h * 4);
}

}  // namespace

TEST(SvgRasterTest, BandsAndSnappedTilesDrawTheSamePicture) {
  auto dir = std::filesystem::temp_directory_path() / ("svg_raster_test_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::string path = (dir / "wall.svg").string();
  const std::string text =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"120\" viewBox=\"0 0 200 120\"><defs>"
      "<pattern id=\"p\" width=\"22\" height=\"22\" patternUnits=\"userSpaceOnUse\">"
      "<rect width=\"22\" height=\"22\" fill=\"#cfdcc4\"/><rect width=\"9\" height=\"22\" fill=\"#8a6\"/>"
      "<circle cx=\"15\" cy=\"11\" r=\"3\" fill=\"#246\"/></pattern></defs>"
      "<rect width=\"200\" height=\"120\" fill=\"url(#p)\"/>"
      "<g opacity=\"0.5\"><circle cx=\"100\" cy=\"60\" r=\"50\" fill=\"#c33\"/></g></svg>";
  std::ofstream(path) << text;
  RsvgHandle* svg = rsvg_handle_new_from_file(path.c_str(), nullptr);
  ASSERT_NE(svg, nullptr);
  rsvg_handle_set_dpi(svg, 96);
  PatternGrain grain = patternGrainOf(text);
  ASSERT_EQ(grain.x, 2);  // the tile of 22 and the width of 200
  const double sx = 2.4, sy = 2.25;
  const int pw = 480, ph = 270;
  Drawn plain{drawSvgRaster(svg, path, 200, 120, sx, sy, pw, ph, PatternGrain{}, 1)};
  Drawn banded{drawSvgRaster(svg, path, 200, 120, sx, sy, pw, ph, PatternGrain{}, 4)};
  Drawn snapped{drawSvgRaster(svg, path, 200, 120, sx, sy, pw, ph, grain, 4)};
  ASSERT_TRUE(plain.s && banded.s && snapped.s);
  EXPECT_EQ(cairo_image_surface_get_width(snapped.s), pw);
  EXPECT_EQ(cairo_image_surface_get_height(snapped.s), ph);
  int worst = 0;
  // Bands are the whole drawing, up to a step of rounding where a translucent group meets a band's edge.
  EXPECT_LT(meanDifference(plain.s, banded.s, &worst), 0.001);
  EXPECT_LE(worst, 1);
  // Resampled from whole tiles: the same picture, up to smoothing along edges.
  EXPECT_LT(meanDifference(plain.s, snapped.s, &worst), 1.5);
  // The last row and column are not faded by the resampling.
  const unsigned char* px = cairo_image_surface_get_data(snapped.s);
  int stride = cairo_image_surface_get_stride(snapped.s);
  EXPECT_EQ(px[(ph - 1) * stride + (pw - 1) * 4 + 3], 255);
  g_object_unref(svg);
  std::filesystem::remove_all(dir);
}

TEST(SvgRasterTest, AResampleIsTheSameOnOneThreadOrManyAndCloseToOnePainting) {
  // A busy source, so that every smoothed pixel depends on its exact place in it.
  const int fw = 651, fh = 397;
  cairo_surface_t* from = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, fw, fh);
  unsigned char* px = cairo_image_surface_get_data(from);
  int stride = cairo_image_surface_get_stride(from);
  for (int y = 0; y < fh; ++y)
    for (int x = 0; x < fw; ++x) {
      uint32_t a = (x * 7 + y * 13) % 256, v = (x * x + y * 31) % (a + 1);
      reinterpret_cast<uint32_t*>(px + y * stride)[x] = a << 24 | v << 16 | (v / 2) << 8 | (v / 3);
    }
  cairo_surface_mark_dirty(from);
  // Scales a little below one, as a snapped picture is resampled; sizes whose rows do not split evenly.
  struct Case {
    double rx, ry;
    int w, h;
  };
  BandPool pool(3);
  for (const Case& c : {Case{0.96, 1.0, 625, 397}, Case{1.0, 2.25 / 2.3, 651, 389}, Case{2.4 / 2.5, 2.25 / 2.333, 625, 383}}) {
    auto resampled = [&](BandPool* threads) {
      cairo_surface_t* to = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, c.w, c.h);
      // Whatever the pages held before is painted over.
      std::memset(cairo_image_surface_get_data(to), 0x5A, size_t(cairo_image_surface_get_stride(to)) * c.h);
      cairo_surface_mark_dirty(to);
      resampleRaster(from, to, c.rx, c.ry, threads);
      cairo_surface_flush(to);
      return to;
    };
    Drawn alone{resampled(nullptr)}, shared{resampled(&pool)};
    EXPECT_EQ(std::memcmp(cairo_image_surface_get_data(alone.s), cairo_image_surface_get_data(shared.s),
                          size_t(cairo_image_surface_get_stride(alone.s)) * c.h),
              0)
        << c.w << " x " << c.h;
    // One painting of the whole picture, up to a step or two of rounding here and there.
    Drawn whole{cairo_image_surface_create(CAIRO_FORMAT_ARGB32, c.w, c.h)};
    cairo_t* cr = cairo_create(whole.s);
    cairo_scale(cr, c.rx, c.ry);
    cairo_set_source_surface(cr, from, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(whole.s);
    int worst = 0;
    EXPECT_LT(meanDifference(whole.s, alone.s, &worst), 0.05) << c.w << " x " << c.h;
    EXPECT_LE(worst, 2);
  }
  cairo_surface_destroy(from);
}

TEST(SvgRasterTest, OnlyPlainShapesGradientsAndClipsReplayInBands) {
  auto picture = [](const std::string& body) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"80\" height=\"48\">" + body + "</svg>";
  };
  const struct {
    const char* what;
    std::string svg;
    bool replays;
  } cases[] = {
      {"shapes, strokes and their own translucency",
       picture("<rect width=\"80\" height=\"48\" fill=\"#8ecbe6\"/><path d=\"M0,0 L80,48\" stroke=\"#222\" "
               "stroke-opacity=\"0.5\"/><circle cx=\"9\" cy=\"9\" r=\"5\" fill-opacity=\"0.6\" style=\"stroke-opacity:0.4\"/>"),
       true},
      {"clips and gradients",
       picture("<defs><clipPath id=\"c\"><rect width=\"40\" height=\"48\"/></clipPath><linearGradient id=\"g\">"
               "<stop offset=\"0\" stop-color=\"#fff\" stop-opacity=\"0.5\"/></linearGradient></defs>"
               "<g clip-path=\"url(#c)\"><rect width=\"80\" height=\"48\" fill=\"url(#g)\"/></g>"),
       true},
      {"a translucent group", picture("<g opacity=\"0.5\"><rect width=\"8\" height=\"8\"/></g>"), false},
      {"translucency by style", picture("<rect width=\"8\" height=\"8\" style=\"opacity:0.5\"/>"), false},
      {"a pattern", picture("<defs><pattern id=\"p\" width=\"4\" height=\"4\"/></defs>"), false},
      {"an image", picture("<image href=\"a.png\" width=\"8\" height=\"8\"/>"), false},
      {"text", picture("<text x=\"4\" y=\"20\">Hi</text>"), false},
      {"a filter", picture("<rect width=\"8\" height=\"8\" filter=\"url(#f)\"/>"), false},
      {"a mask", picture("<rect width=\"8\" height=\"8\" mask=\"url(#m)\"/>"), false},
      {"a reused element", picture("<use href=\"#r\"/>"), false},
      {"a style sheet", picture("<style>rect { fill: red }</style>"), false},
      {"a blend mode", picture("<rect width=\"8\" height=\"8\" style=\"mix-blend-mode:multiply\"/>"), false},
  };
  for (const auto& c : cases) EXPECT_EQ(replaysInBands(c.svg), c.replays) << c.what;
  // The jigsaw's photo, the slowest picture of the house to draw, is one.
  std::string photo;
  std::ifstream in(std::string(GAME_ASSETS) + "/pictures/pimg.svg");
  photo.assign(std::istreambuf_iterator<char>(in), {});
  ASSERT_FALSE(photo.empty());
  EXPECT_TRUE(replaysInBands(photo));
}

TEST(SvgRasterTest, APictureReplayedInBandsIsTheSameAsOneDrawing) {
  auto dir = std::filesystem::temp_directory_path() / ("svg_replay_test_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::string path = (dir / "photo.svg").string();
  // Shapes across every strip, strokes, translucent fills, clips and a gradient; rows that do not split
  // evenly among the strips.
  auto photo = [](int width, int height) {
  std::string text =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) + "\" height=\"" +
      std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) + " " + std::to_string(height) + "\"><defs>"
      "<clipPath id=\"roof\"><path d=\"M40,90 L110,20 L190,20 L260,90 Z\"/></clipPath>"
      "<linearGradient id=\"sky\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\"><stop offset=\"0\" stop-color=\"#8ecbe6\"/>"
      "<stop offset=\"1\" stop-color=\"#cde9f1\" stop-opacity=\"0.7\"/></linearGradient></defs>"
      "<rect width=\"300\" height=\"233\" fill=\"url(#sky)\"/>";
  for (int i = 0; i < 60; ++i) {
    int x = (i * 37) % 290, y = (i * 53) % 225, r = 3 + i % 11;
    text += "<circle cx=\"" + std::to_string(x) + ".3\" cy=\"" + std::to_string(y) + ".6\" r=\"" + std::to_string(r) +
            "\" fill=\"#" + (i % 2 ? "c33" : "3a6") + "\" fill-opacity=\"0.6\" stroke=\"#2b2320\" stroke-width=\"1.5\"/>";
  }
  text += "<g clip-path=\"url(#roof)\"><path d=\"M0,0 L300,233 M300,0 L0,233\" stroke=\"#724\" stroke-width=\"9\"/></g>"
          "<path d=\"M10,220 C80,10 220,10 290,220\" fill=\"none\" stroke=\"#113\" stroke-width=\"2.5\" "
          "stroke-linejoin=\"round\"/></svg>";
  return text;
  };
  // Replayed, the band threads never read the file: given another picture's path they draw this one still.
  std::string other = (dir / "other.svg").string();
  std::ofstream(other) << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\"/>";
  BandPool pool(3);
  const double sx = 2.4, sy = 2.25;
  // Rows and columns on whole pixels (300 x 2.4, 232 x 2.25), a last column partly covered (301), and a
  // last row a quarter covered (233), which a recording replays otherwise than one drawing: that picture
  // is read again by each band's thread.
  for (auto [width, height] : {std::pair{300, 232}, std::pair{301, 232}, std::pair{300, 233}}) {
    std::string text = photo(width, height);
    ASSERT_TRUE(replaysInBands(text));
    std::ofstream(path) << text;
    std::string why;
    RsvgHandle* svg = openSvgFile(path, &why);
    ASSERT_NE(svg, nullptr) << why;
    const int pw = static_cast<int>(std::ceil(width * sx)), ph = static_cast<int>(std::ceil(height * sy));
    Drawn alone{drawSvgRaster(svg, path, width, height, sx, sy, pw, ph, PatternGrain{}, 1)};
    Drawn read{drawSvgRaster(svg, path, width, height, sx, sy, pw, ph, PatternGrain{}, 4, &pool, nullptr, false)};
    bool wholeRows = height == 232;
    Drawn replayed{
        drawSvgRaster(svg, wholeRows ? other : path, width, height, sx, sy, pw, ph, PatternGrain{}, 4, &pool, nullptr, true)};
    ASSERT_TRUE(alone.s && read.s && replayed.s);
    const size_t bytes = size_t(cairo_image_surface_get_stride(alone.s)) * ph;
    EXPECT_EQ(std::memcmp(cairo_image_surface_get_data(alone.s), cairo_image_surface_get_data(replayed.s), bytes), 0)
        << width << " x " << height;
    EXPECT_EQ(std::memcmp(cairo_image_surface_get_data(read.s), cairo_image_surface_get_data(replayed.s), bytes), 0)
        << width << " x " << height;
    // Something was drawn in the last row too.
    const unsigned char* last =
        cairo_image_surface_get_data(replayed.s) + size_t(ph - 1) * cairo_image_surface_get_stride(replayed.s);
    EXPECT_GT(last[3], 0) << width << " x " << height;
    g_object_unref(svg);
  }
  std::filesystem::remove_all(dir);
}

TEST(SvgRasterTest, StepsPostedMeanwhileRunOnceEachAndUrgentOnesGoFirst) {
  // On one thread the order is the queue's own: a step posted first runs before those waiting, one
  // posted at the back after them.
  {
    StepQueue queue;
    std::vector<int> order;
    queue.post([&] {
      order.push_back(1);
      queue.post([&] { order.push_back(5); });
      queue.postFirst({[&] { order.push_back(2); }, [&] { order.push_back(3); }});
    });
    queue.post([&] { order.push_back(4); });
    queue.run(nullptr);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 5}));
  }
  // On two pools' threads: each step of a tree three deep runs once, run() returning after the last,
  // however late it was posted.
  BandPool pool(3), more(2);
  for (int round = 0; round < 20; ++round) {
    StepQueue queue;
    std::atomic<int> runs[1 + 8 + 64]{};
    std::function<void(int, int)> step = [&](int at, int depth) {
      ++runs[at];
      if (depth == 2) return;
      std::vector<std::function<void()>> children;
      for (int k = 0; k < 8; ++k) {
        int child = depth == 0 ? 1 + k : 9 + (at - 1) * 8 + k;
        children.push_back([&step, child, depth] { step(child, depth + 1); });
      }
      if (depth == 0)
        queue.postFirst(std::move(children));
      else
        for (auto& c : children) queue.post(std::move(c));
    };
    queue.post([&] { step(0, 0); });
    queue.run(&pool, round % 2 ? &more : nullptr);
    for (int i = 0; i < 1 + 8 + 64; ++i) ASSERT_EQ(runs[i].load(), 1) << "step " << i << ", round " << round;
  }
}

TEST(SvgRasterTest, ADrawingTellsItsRasterWhetherEveryPixelIsOpaque) {
  auto dir = std::filesystem::temp_directory_path() / ("svg_opacity_test_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  // Opaque or with a corner left clear; plain shapes (replayed in bands) or a pattern (drawn on whole
  // tiles and resampled).
  auto picture = [](bool opaque, bool pattern) {
    std::string fill = pattern ? "url(#p)" : "#8ecbe6";
    return std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"300\" height=\"240\"><defs>"
                       "<pattern id=\"p\" width=\"22\" height=\"22\" patternUnits=\"userSpaceOnUse\">"
                       "<rect width=\"22\" height=\"22\" fill=\"#cfdcc4\"/><rect width=\"9\" height=\"22\" "
                       "fill=\"#8a6\"/></pattern></defs><rect x=\"") +
           (opaque ? "0" : "4") + "\" width=\"300\" height=\"240\" fill=\"" + fill +
           "\"/><circle cx=\"150\" cy=\"120\" r=\"60\" fill=\"#c33\" stroke=\"#222\" stroke-width=\"3\"/></svg>";
  };
  BandPool pool(3);
  for (bool pattern : {false, true})
    for (bool opaque : {true, false})
      for (int bands : {1, 4}) {
        SCOPED_TRACE(std::string(pattern ? "pattern" : "plain") + (opaque ? ", opaque" : ", see-through") + ", bands " +
                     std::to_string(bands));
        std::string text = picture(opaque, pattern), path = (dir / "p.svg").string();
        std::ofstream(path) << text;
        std::string why;
        RsvgHandle* svg = openSvgFile(path, &why);
        ASSERT_NE(svg, nullptr) << why;
        PatternGrain grain = patternGrainOf(text);
        const double sx = 2.4, sy = 2.25;
        Drawn drawn{drawSvgRaster(svg, path, 300, 240, sx, sy, 720, 540, grain, bands, &pool, nullptr,
                                  replaysInBands(text))};
        ASSERT_TRUE(drawn.s);
        // Told by the drawing, not read again: a pixel cleared since does not change the answer.
        unsigned char* px = cairo_image_surface_get_data(drawn.s);
        const int middle = 270 * cairo_image_surface_get_stride(drawn.s) + 360 * 4;
        std::memset(px + (opaque ? middle : 0), opaque ? 0 : 255, 4);
        EXPECT_EQ(rasterIsOpaque(drawn.s), opaque);
        g_object_unref(svg);
      }
  std::filesystem::remove_all(dir);
}
