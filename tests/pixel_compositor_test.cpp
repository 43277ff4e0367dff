// The headless host's compositor: it shows exactly what playing the draw list shows, draws a frame
// again only where it changed, skips what an opaque quad hides, and shares large areas among threads
// without a seam.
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

TEST(PixelCompositorTest, ALargeAreaSharedAmongThreadsHasNoSeam) {
  constexpr int w = 900, h = 700;
  cairo_surface_t* raster = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 600, 400);
  cairo_t* cr = cairo_create(raster);
  cairo_pattern_t* ramp = cairo_pattern_create_linear(0, 0, 0, 400);
  cairo_pattern_add_color_stop_rgba(ramp, 0, 0.9, 0.2, 0.1, 1);
  cairo_pattern_add_color_stop_rgba(ramp, 1, 0.1, 0.3, 0.9, 0.6);
  cairo_set_source(cr, ramp);
  cairo_paint(cr);
  cairo_pattern_destroy(ramp);
  cairo_destroy(cr);
  cairo_surface_flush(raster);
  DrawList list;
  list.setSize(w, h);
  list.add({raster, Matrix::compose(180, 90, 1.2, 1.1, 17), 0.9, true, std::nullopt});
  list.add({raster, Matrix::compose(100.5, 300.25, 0.5, 0.5, -8), 1, true, PixelRect{50, 250, 400, 300}});
  cairo_surface_destroy(raster);  // the list holds it
  PixelCompositor compositor;
  Frame target(w, h);
  compositor.draw(list, target.surface);
  EXPECT_EQ(compositor.stats().redrawn, w * h);
  // Painted within a band's clip, a filtered edge pixel may round a step or two the other way; a seam
  // would be whole rows off.
  EXPECT_EQ(pixelsOff(target, list, 2), 0);
  EXPECT_LE(pixelsOff(target, list), w * h / 100);
}

}  // namespace
