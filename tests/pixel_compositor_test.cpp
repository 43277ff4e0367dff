// The headless host's compositor: it shows exactly what playing the draw list shows, draws a frame
// again only where it changed, skips what an opaque quad hides, and shares among threads, without a
// seam, only an area that would take one core long.
#include <gtest/gtest.h>

#include "draw_list.h"
#include "pixel_compositor.h"
#include "renderer.h"
#include "sketch.h"
#include "test_shapes.h"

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

}  // namespace
