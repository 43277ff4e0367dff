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

// A turned group of several parts (a swinging sign) is flattened into one raster, composed again only
// when a part changes. Each frame must equal what a renderer that keeps nothing draws whole.
struct TurnedGroupScene {
  Group root;
  std::shared_ptr<Group> sign = std::make_shared<Group>();
  std::shared_ptr<Drawing> board = filledEllipse(-30, 0, 60, 34, 0x2060A0);
  std::shared_ptr<Drawing> mark = filledEllipse(-10, 8, 20, 14, 0xF0C040);
  std::shared_ptr<Drawing> added = filledEllipse(12, 4, 8, 8, 0xFF2020, 0.7);
  TurnedGroupScene() {
    root.adopt(filledEllipse(-20, -20, 140, 120, 0x808080));
    sign->adopt(board);
    sign->adopt(mark);
    sign->setPosition(50, 10);
    sign->setRotation(5);
    root.adopt(sign);
  }
};

struct TurnedGroupStep {
  const char* what;
  std::function<void(TurnedGroupScene&)> change;
  bool composes;  // the flattened raster is composed anew
};

const TurnedGroupStep kTurnedGroupSteps[] = {
    {"swing", [](TurnedGroupScene& s) { s.sign->setRotation(3); }, false},
    {"swing the other way", [](TurnedGroupScene& s) { s.sign->setRotation(-4); }, false},
    {"swing and move", [](TurnedGroupScene& s) { s.sign->setPosition(51.5, 12.25); }, false},
    {"a part moved", [](TurnedGroupScene& s) { s.mark->setX(6); }, true},
    {"a part drawn anew", [](TurnedGroupScene& s) { s.mark->sketch().addRect(0, 0, 6, 4); }, true},
    {"a part faded", [](TurnedGroupScene& s) { s.mark->setAlpha(0.5); }, true},
    // One part left is turned as it is: there is nothing to flatten.
    {"a part hidden", [](TurnedGroupScene& s) { s.mark->setVisible(false); }, false},
    {"a part shown again", [](TurnedGroupScene& s) { s.mark->setVisible(true); }, true},
    {"a part added", [](TurnedGroupScene& s) { s.sign->adopt(s.added); }, true},
    {"a part restacked", [](TurnedGroupScene& s) { s.sign->restack(s.added.get(), 0); }, true},
    {"a part removed", [](TurnedGroupScene& s) { s.sign->disown(s.added.get()); }, true},
    {"the group faded", [](TurnedGroupScene& s) { s.sign->setAlpha(0.6); }, true},
    {"swing while faded", [](TurnedGroupScene& s) { s.sign->setRotation(2); }, false},
    {"the group scaled", [](TurnedGroupScene& s) { s.sign->setScale(1.5); }, true},
    {"at rest upright", [](TurnedGroupScene& s) { s.sign->setRotation(0); }, false},
    {"swinging again", [](TurnedGroupScene& s) { s.sign->setRotation(-3); }, true},
    {"the group clipped", [](TurnedGroupScene& s) { s.sign->setClipRect(Rect{-30, 0, 40, 20}); }, true},
};

TEST(CompositorSequenceTest, InMemoryATurnedGroupIsComposedAgainOnlyWhenAPartChanges) {
  TurnedGroupScene scene;
  Renderer renderer;
  DrawList list;
  PixelCompositor compositor;
  cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kW, kH);
  auto frame = [&](const std::string& what, bool composes) {
    renderer.build(list, scene.root, {}, kW, kH);
    EXPECT_EQ(renderer.stats().composed > 0, composes) << "after: " << what;
    compositor.draw(list, target);
    cairo_surface_flush(target);
    Renderer fresh;
    DrawList whole;
    fresh.build(whole, scene.root, {}, kW, kH);
    EXPECT_EQ(pixelsOffWholeRedraw(cairo_image_surface_get_data(target), cairo_image_surface_get_stride(target), whole, 1),
              0)
        << "after: " << what;
    renderer.endFrame();
  };
  frame("the first frame", true);
  for (const TurnedGroupStep& step : kTurnedGroupSteps) {
    step.change(scene);
    frame(step.what, step.composes);
  }
  cairo_surface_destroy(target);
}

// A glowing group (an item as it is picked up) is blurred again only when the group, its transform or
// a part changes; each frame must equal what a renderer that keeps nothing draws whole.
struct GlowStep {
  const char* what;
  std::function<void(Group&, Drawing&)> change;
  bool blurs;  // the glow is blurred anew
};

const GlowStep kGlowSteps[] = {
    {"nothing", [](Group&, Drawing&) {}, false},
    {"the group faded", [](Group& g, Drawing&) { g.setAlpha(0.5); }, false},
    {"a part moved", [](Group&, Drawing& part) { part.setX(4); }, true},
    {"a part drawn anew", [](Group&, Drawing& part) { part.sketch().addRect(0, 0, 5, 5); }, true},
    {"a part faded", [](Group&, Drawing& part) { part.setAlpha(0.3); }, true},
    {"the group moved", [](Group& g, Drawing&) { g.setPosition(33, 21); }, true},
    {"the group grown", [](Group& g, Drawing&) { g.setScale(1.3); }, true},
    {"the glow's colour", [](Group& g, Drawing&) { g.setGlow(GlowFilter{Color{0xFF00FF, 1}, 6, 6, 2, 1}); }, true},
    {"nothing again", [](Group&, Drawing&) {}, false},
};

TEST(CompositorSequenceTest, InMemoryAGlowIsBlurredAgainOnlyWhenWhatItSurroundsChanges) {
  Group root;
  root.adopt(filledRect(0, 0, kW, kH, 0x304050));
  auto item = std::make_shared<Group>();
  auto part = filledEllipse(0, 0, 20, 14, 0xF0C040);
  item->adopt(filledRect(-6, -4, 12, 8, 0x40A060));
  item->adopt(part);
  item->setPosition(30, 20);
  item->setGlow(GlowFilter{Color{0xFFFF80, 1}, 6, 6, 2, 1});
  root.adopt(item);
  Renderer renderer;
  DrawList list;
  PixelCompositor compositor;
  cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kW, kH);
  auto frame = [&](const std::string& what, bool blurs) {
    renderer.build(list, root, {}, kW, kH);
    EXPECT_EQ(renderer.stats().glows > 0, blurs) << "after: " << what;
    compositor.draw(list, target);
    cairo_surface_flush(target);
    Renderer fresh;
    DrawList whole;
    fresh.build(whole, root, {}, kW, kH);
    EXPECT_EQ(pixelsOffWholeRedraw(cairo_image_surface_get_data(target), cairo_image_surface_get_stride(target), whole, 1),
              0)
        << "after: " << what;
    renderer.endFrame();
  };
  frame("the first frame", true);
  for (const GlowStep& step : kGlowSteps) {
    step.change(*item, *part);
    frame(step.what, step.blurs);
  }
  cairo_surface_destroy(target);
}

TEST(CompositorSequenceTest, OnTheRendererEveryFrameEqualsTheWholeRedraw) {
  std::shared_ptr<const SdlLibrary> library = SdlLibrary::open();
  ASSERT_NE(library, nullptr);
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
    TextureCompositor compositor(*library, sdl);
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
