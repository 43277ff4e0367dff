// The headless host's compositor: it shows exactly what playing the draw list shows, draws a frame
// again only where it changed, skips what an opaque quad hides, and shares among threads, without a
// seam, only an area that would take one core long.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "draw_list.h"
#include "frame_damage.h"
#include "pixel_compositor.h"
#include "renderer.h"
#include "sketch.h"
#include "test_shapes.h"
#include "turned_quad.h"

using namespace lk;

namespace {

struct Frame {
  Frame(int w, int h) : surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h)) {}
  ~Frame() { cairo_surface_destroy(surface); }
  uint32_t at(int x, int y) const {
    return reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface) +
                                             y * cairo_image_surface_get_stride(surface))[x] &
           0xFFFFFF;
  }
  cairo_surface_t* surface;
};

// Pixels where the target differs by more than `tolerance` in a channel from the list played on black.
int pixelsOff(const Frame& target, const DrawList& list, int tolerance = 0) {
  cairo_surface_flush(target.surface);
  return pixelsOffWholeRedraw(cairo_image_surface_get_data(target.surface), cairo_image_surface_get_stride(target.surface),
                              list, tolerance);
}

constexpr int kW = 100, kH = 80;

struct Scene : CompositorScene {
  Renderer renderer;
  DrawList list;
  PixelCompositor compositor;
  Frame target{kW, kH};
  void frame() {
    renderer.build(list, root, {}, kW, kH);
    compositor.draw(list, target.surface);
    renderer.endFrame();
  }
};

TEST(PixelCompositorTest, ShowsExactlyWhatTheListShowsAndDrawsAgainOnlyWhereItChanged) {
  Scene scene;
  scene.frame();
  EXPECT_EQ(scene.compositor.stats().redrawn, kW * kH);  // the first frame is drawn whole
  EXPECT_EQ(pixelsOff(scene.target, scene.list), 0);

  scene.faded->setX(5);
  scene.frame();
  EXPECT_GT(scene.compositor.stats().redrawn, 0);
  EXPECT_LE(scene.compositor.stats().redrawn, (35 + 8) * (30 + 8));  // where it was and is, a margin round
  EXPECT_EQ(pixelsOff(scene.target, scene.list), 0);

  scene.frame();  // nothing changed
  EXPECT_EQ(scene.compositor.stats().redrawn, 0);
  EXPECT_EQ(scene.compositor.stats().quads, 0);

  scene.root.restack(scene.red.get(), 1);  // no quad changed, but the overlap did
  scene.frame();
  EXPECT_GT(scene.compositor.stats().redrawn, 0);
  EXPECT_EQ(pixelsOff(scene.target, scene.list), 0);

  scene.root.disown(scene.holder.get());  // gone: where it was is black again
  scene.frame();
  EXPECT_EQ(scene.target.at(75, 30), 0u);
  EXPECT_EQ(pixelsOff(scene.target, scene.list), 0);

  // A new target (a resize, say) is drawn whole.
  scene.compositor.forget();
  scene.frame();
  EXPECT_EQ(scene.compositor.stats().redrawn, kW * kH);
}

TEST(PixelCompositorTest, WhatAnOpaqueQuadHidesIsNotDrawn) {
  Group root;
  root.adopt(filledEllipse(10, 10, 30, 20, 0xFF0000));
  root.adopt(filledEllipse(40, 30, 30, 20, 0x00FF00));
  auto* cover = root.adopt(filledRect(0, 0, kW, kH, 0x202020));  // opaque, on whole pixels
  root.adopt(filledEllipse(20, 20, 10, 10, 0xFFFFFF));
  Renderer renderer;
  DrawList list;
  PixelCompositor compositor;
  Frame target(kW, kH);
  renderer.build(list, root, {}, kW, kH);
  compositor.draw(list, target.surface);
  EXPECT_EQ(compositor.stats().quads, 2);  // the cover and what is above it
  EXPECT_EQ(pixelsOff(target, list), 0);
  renderer.endFrame();

  // Faded, it hides nothing.
  cover->setAlpha(0.5);
  renderer.build(list, root, {}, kW, kH);
  compositor.forget();
  compositor.draw(list, target.surface);
  EXPECT_EQ(compositor.stats().quads, 4);
  EXPECT_EQ(pixelsOff(target, list), 0);
  renderer.endFrame();
}

// A raster of w x h with a colour ramp down it: no two rows alike, so that every pixel is blended.
cairo_surface_t* rampRaster(int w, int h) {
  cairo_surface_t* raster = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(raster);
  cairo_pattern_t* ramp = cairo_pattern_create_linear(0, 0, 0, h);
  cairo_pattern_add_color_stop_rgba(ramp, 0, 0.9, 0.2, 0.1, 1);
  cairo_pattern_add_color_stop_rgba(ramp, 1, 0.1, 0.3, 0.9, 0.6);
  cairo_set_source(cr, ramp);
  cairo_paint(cr);
  cairo_pattern_destroy(ramp);
  cairo_destroy(cr);
  cairo_surface_flush(raster);
  return raster;
}

TEST(PixelCompositorTest, ALargeAreaSharedAmongThreadsHasNoSeam) {
  // Three turned pictures over the whole of a large frame: many milliseconds of one core.
  constexpr int w = 1600, h = 1200;
  cairo_surface_t* raster = rampRaster(1700, 1300);
  DrawList list;
  list.setSize(w, h);
  list.add({raster, Matrix::compose(-20, -60, 1, 1, 2), 0.9, true, std::nullopt});
  list.add({raster, Matrix::compose(40, -20, 1, 1, -2.5), 0.7, true, std::nullopt});
  list.add({raster, Matrix::compose(100.5, 300.25, 0.5, 0.5, -8), 1, true, PixelRect{50, 250, 400, 300}});
  list.add({raster, Matrix::compose(-300, -90, 1.1, 1.1, 4), 0.5, true, std::nullopt});
  cairo_surface_destroy(raster);  // the list holds it
  PixelCompositor compositor;
  Frame target(w, h);
  compositor.draw(list, target.surface);
  EXPECT_EQ(compositor.stats().redrawn, w * h);
  EXPECT_GT(compositor.stats().bands, 1);
  EXPECT_EQ(pixelsOff(target, list), 0);
}

TEST(PixelCompositorTest, AnAreaOneCoreDrawsQuicklyIsNotShared) {
  // A swinging sign's area at 1920 x 1080, on a picture of the room.
  constexpr int w = 1920, h = 1080;
  cairo_surface_t* room = rampRaster(w, h);
  cairo_surface_t* sign = rampRaster(960, 464);
  DrawList list;
  list.setSize(w, h);
  list.add({room, Matrix{}, 1, false, std::nullopt});
  list.add({sign, Matrix::compose(960, 0, 1, 1, 1.2) * Matrix::translation(-480, 0), 1, true, std::nullopt});
  PixelCompositor compositor;
  Frame target(w, h);
  compositor.draw(list, target.surface);
  list.clear();
  list.add({room, Matrix{}, 1, false, std::nullopt});
  list.add({sign, Matrix::compose(960, 0, 1, 1, 0.9) * Matrix::translation(-480, 0), 1, true, std::nullopt});
  cairo_surface_destroy(room);
  cairo_surface_destroy(sign);
  compositor.draw(list, target.surface);
  EXPECT_GT(compositor.stats().redrawn, 960 * 464);
  EXPECT_EQ(compositor.stats().bands, 1);
  EXPECT_EQ(pixelsOff(target, list), 0);
}

// A sign as vector art is: a board of two flat colours with a border, a translucent shadow, lettering
// with smoothed edges, and a ramp where no two pixels are alike.
cairo_surface_t* signRaster(int w, int h) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.3);
  cairo_rectangle(cr, 6, 8, w - 6, h - 8);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0.12, 0.44, 0.42);
  cairo_rectangle(cr, 0, 0, w - 8, h - 10);
  cairo_fill_preserve(cr);
  cairo_set_source_rgb(cr, 0.17, 0.14, 0.13);
  cairo_set_line_width(cr, 2.5);
  cairo_stroke(cr);
  cairo_set_source_rgb(cr, 0.6, 0.2, 0.2);
  cairo_rectangle(cr, w / 2, 2, w / 2 - 10, h - 14);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0.95, 0.79, 0.35);
  for (int i = 0; i < 5; ++i) {
    cairo_arc(cr, 16 + i * 18, h * 0.45, 6.5, 0, 6.3);
    cairo_fill(cr);
  }
  cairo_pattern_t* ramp = cairo_pattern_create_linear(0, 0, w, 0);
  cairo_pattern_add_color_stop_rgba(ramp, 0, 1, 1, 1, 0.5);
  cairo_pattern_add_color_stop_rgba(ramp, 1, 1, 1, 1, 0.1);
  cairo_set_source(cr, ramp);
  cairo_rectangle(cr, 6, 4, w - 20, 5);
  cairo_fill(cr);
  cairo_pattern_destroy(ramp);
  cairo_destroy(cr);
  cairo_surface_flush(s);
  return s;
}

// A room behind: opaque, with a pattern, so that a pixel restored from the wrong place shows.
cairo_surface_t* roomRaster(int w, int h) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 0.9, 0.85, 0.7);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 0.5, 0.3, 0.2);
  for (int x = 0; x < w; x += 7) cairo_rectangle(cr, x, 0, 3, h);
  cairo_fill(cr);
  cairo_destroy(cr);
  cairo_surface_flush(s);
  return s;
}

// Every quad of the list painted in turn over the whole of a black target, as nothing were kept.
void paintEveryQuad(const DrawList& list, cairo_surface_t* target) {
  cairo_t* cr = cairo_create(target);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  for (const DrawQuad& q : list.quads()) {
    if (!isTurned(q)) {
      paintQuad(cr, q);
      continue;
    }
    cairo_surface_flush(target);
    paintTurned(cairo_image_surface_get_data(target), cairo_image_surface_get_stride(target),
                reachOf(q, list.width(), list.height()), q);
    cairo_surface_mark_dirty(target);
  }
  cairo_destroy(cr);
  cairo_surface_flush(target);
}

uint32_t rgbAt(cairo_surface_t* s, int x, int y) {
  return reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s))[x] &
         0xFFFFFF;
}

// A sign swinging over a room, frame after frame, with now and then something else in its way: each
// frame must be exactly what painting every quad in turn shows, and every pixel that changed must lie
// within the areas the frame says it painted (the window sends only those).
TEST(PixelCompositorTest, ASwingingSignOverARoomEqualsEveryQuadPaintedInTurn) {
  constexpr int w = 300, h = 200;
  cairo_surface_t* room = roomRaster(w + 20, h + 20);
  cairo_surface_t* sign = signRaster(220, 120);
  cairo_surface_t* other = signRaster(30, 20);
  std::mt19937 random(11);
  std::uniform_real_distribution<double> nudge(-0.35, 0.35), anywhere(-40, 40);
  PixelCompositor compositor;
  Frame target(w, h), before(w, h);
  double degrees = 2, x = 40, y = 20, alpha = 1;
  for (int frame = 0; frame < 160; ++frame) {
    const int kind = static_cast<int>(random() % 20);
    if (kind != 3) degrees += nudge(random);  // a swing, but for frames that stand still
    if (kind == 0) degrees = anywhere(random);  // a jump
    if (kind == 1) x += x < 45 ? 9.5 : -9, y -= 0.25;  // moved as well as turned
    if (kind == 2) alpha = alpha == 1 ? 0.6 : 1;  // faded: not the same quad moved
    DrawList list;
    list.setSize(w, h);
    // The room is placed on whole pixels off the target's corner, now and then elsewhere.
    list.add({room, Matrix::translation(kind == 4 ? -3 : -10, -10), 1, false, std::nullopt});
    std::optional<PixelRect> clip;
    if (kind == 8) clip = PixelRect{60, 20, 100, 80};
    if (kind != 5) list.add({sign, Matrix::compose(x, y, 1, 1, degrees), alpha, true, clip});
    if (kind == 6) list.add({other, Matrix::compose(120, 70, 1, 1, 5), 1, true, std::nullopt});  // another in the way
    if (kind == 7) list.insert(1, {other, Matrix::translation(140, 60), 1, false, std::nullopt});  // one under the sign
    std::copy_n(cairo_image_surface_get_data(target.surface), cairo_image_surface_get_stride(target.surface) * h,
                cairo_image_surface_get_data(before.surface));
    compositor.draw(list, target.surface);
    cairo_surface_flush(target.surface);
    Frame whole(w, h);
    paintEveryQuad(list, whole.surface);
    int off = 0, outside = 0;
    for (int py = 0; py < h; ++py)
      for (int px = 0; px < w; ++px) {
        off += rgbAt(target.surface, px, py) != rgbAt(whole.surface, px, py);
        bool within = std::any_of(compositor.lastAreas().begin(), compositor.lastAreas().end(), [&](const PixelRect& r) {
          return px >= r.x && py >= r.y && px < r.x + r.width && py < r.y + r.height;
        });
        outside += !within && rgbAt(target.surface, px, py) != rgbAt(before.surface, px, py);
      }
    ASSERT_EQ(off, 0) << "frame " << frame << " of kind " << kind;
    ASSERT_EQ(outside, 0) << "frame " << frame << " of kind " << kind;
  }
  cairo_surface_destroy(room);
  cairo_surface_destroy(sign);
  cairo_surface_destroy(other);
}

}  // namespace
