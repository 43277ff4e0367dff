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

// The first frame, then one frame after each step.
void playSteps(CompositorScene& scene, const std::function<void(const std::string&)>& frame) {
  frame("the first frame");
  for (const Step& step : kSteps) {
    step.change(scene);
    frame(step.what);
  }
}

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
    EXPECT_EQ(pixelsOffWholeRedraw(cairo_image_surface_get_data(target), cairo_image_surface_get_stride(target), list, 1),
              0)
        << "after: " << what;
    renderer.endFrame();
  };
  playSteps(scene, frame);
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
      EXPECT_LE(pixelsOffWholeRedraw(static_cast<const unsigned char*>(surface->pixels), surface->pitch, list, 2), 40)
          << "after: " << what;
      EXPECT_EQ(pixelsOffWholeRedraw(static_cast<const unsigned char*>(surface->pixels), surface->pitch, list, 48), 0)
          << "after: " << what;
      renderer.endFrame();
    };
    playSteps(scene, frame);
  }
  SDL_DestroyRenderer(sdl);
  SDL_FreeSurface(surface);
}

}  // namespace
