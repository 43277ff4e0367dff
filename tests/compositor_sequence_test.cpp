// Both compositors through a run of small changes: after each one, the frame they brought up to date
// (drawing again only where they judged it changed) must equal the same list drawn whole.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "draw_list.h"
#include "pixel_compositor.h"
#include "renderer.h"
#include "sketch.h"
#include "test_shapes.h"
#include "texture_compositor.h"

using namespace lk;

namespace {

constexpr int kW = 100, kH = 80;

// Pixels of `pixels` (0xXXRRGGBB rows of `stride` bytes) more than `tolerance` off the list drawn whole.
int pixelsOffWhole(const unsigned char* pixels, int stride, const DrawList& list, int tolerance) {
  cairo_surface_t* whole = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kW, kH);
  cairo_t* cr = cairo_create(whole);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  paintDrawList(cr, list);
  cairo_destroy(cr);
  cairo_surface_flush(whole);
  int off = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      auto at = [&](const unsigned char* rows, int pitch) {
        return reinterpret_cast<const uint32_t*>(rows + static_cast<size_t>(y) * pitch)[x];
      };
      uint32_t want = at(cairo_image_surface_get_data(whole), cairo_image_surface_get_stride(whole));
      uint32_t got = at(pixels, stride);
      for (int shift : {0, 8, 16})
        if (std::abs(int((want >> shift) & 0xFF) - int((got >> shift) & 0xFF)) > tolerance) {
          if (getenv("SHOW_OFF")) fprintf(stderr, "off at %d,%d want %06x got %06x\n", x, y, want & 0xFFFFFF, got & 0xFFFFFF);
          ++off;
          break;
        }
    }
  cairo_surface_destroy(whole);
  return off;
}

struct Step {
  const char* what;
  std::function<void(CompositorScene&)> change;
};

// Each kind of change a frame can bring, one at a time, some twice so that a change back is seen too.
const Step kSteps[] = {
    {"fade", [](CompositorScene& s) { s.faded->setAlpha(0.2); }},
    {"fade back", [](CompositorScene& s) { s.faded->setAlpha(0.5); }},
    {"fade out of sight", [](CompositorScene& s) { s.red->setAlpha(0); }},
    {"fade into sight", [](CompositorScene& s) { s.red->setAlpha(1); }},
    {"move", [](CompositorScene& s) { s.faded->setPosition(12, 7); }},
    {"scale", [](CompositorScene& s) { s.red->setScale(1.5); }},
    {"mirror", [](CompositorScene& s) { s.red->setScaleX(-1); }},
    {"clip narrower", [](CompositorScene& s) { s.holder->setClipRect(Rect{62, 4, 10, 20}); }},
    {"clip away", [](CompositorScene& s) { s.holder->setClipRect(std::nullopt); }},
    {"restack", [](CompositorScene& s) { s.root.restack(s.red.get(), 2); }},
    {"hide", [](CompositorScene& s) { s.faded->setVisible(false); }},
    {"show", [](CompositorScene& s) { s.faded->setVisible(true); }},
    {"picture drawn anew", [](CompositorScene& s) { s.faded->sketch().addRect(0, 0, 8, 8); }},
    {"fade the group", [](CompositorScene& s) { s.holder->setAlpha(0.4); }},
    {"removed", [](CompositorScene& s) { s.root.disown(s.red.get()); }},
};

TEST(CompositorSequenceTest, InMemoryEveryFrameEqualsTheWholeRedraw) {
  CompositorScene scene;
  Renderer renderer;
  DrawList list;
  PixelCompositor compositor;
  cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kW, kH);
  auto frame = [&](const std::string& what) {
    renderer.build(list, scene.root, {}, kW, kH);
    compositor.draw(list, target);
    cairo_surface_flush(target);
    // A turned quad drawn again inside a smaller area may round one level apart from the whole frame.
    EXPECT_EQ(pixelsOffWhole(cairo_image_surface_get_data(target), cairo_image_surface_get_stride(target), list, 1),
              0)
        << "after: " << what;
    renderer.endFrame();
  };
  frame("the first frame");
  for (const Step& step : kSteps) {
    step.change(scene);
    frame(step.what);
  }
  cairo_surface_destroy(target);
}

TEST(CompositorSequenceTest, OnTheRendererEveryFrameEqualsTheWholeRedraw) {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
  ASSERT_NE(surface, nullptr) << SDL_GetError();
  SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
  ASSERT_NE(sdl, nullptr) << SDL_GetError();
  {
    CompositorScene scene;
    // SDL's software renderer turns a copy its own way, a pixel or so from cairo's.
    scene.holder->disown(scene.turned);
    Renderer renderer;
    DrawList list;
    TextureCompositor compositor(sdl);
    auto frame = [&](const std::string& what) {
      renderer.build(list, scene.root, {}, kW, kH);
      compositor.draw(list);
      SDL_RenderFlush(sdl);
      // Mirrored and scaled copies are filtered a little differently from cairo's; blending rounds.
      EXPECT_LE(pixelsOffWhole(static_cast<const unsigned char*>(surface->pixels), surface->pitch, list, 2), 40)
          << "after: " << what;
      EXPECT_EQ(pixelsOffWhole(static_cast<const unsigned char*>(surface->pixels), surface->pitch, list, 48), 0)
          << "after: " << what;
      renderer.endFrame();
    };
    frame("the first frame");
    for (const Step& step : kSteps) {
      step.change(scene);
      frame(step.what);
    }
  }
  SDL_DestroyRenderer(sdl);
  SDL_FreeSurface(surface);
}

}  // namespace
