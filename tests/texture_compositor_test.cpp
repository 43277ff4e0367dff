// The compositor on SDL's software renderer (the headless host's path): it shows what cairo shows,
// uploads a raster once, draws a frame again only where it changed, and frees a texture with its raster.
#include <gtest/gtest.h>

#include "draw_list.h"
#include "renderer.h"
#include "sketch.h"
#include "test_shapes.h"
#include "texture_compositor.h"

using namespace lk;

namespace {

constexpr int kW = 100, kH = 80;

struct SoftwareTarget {
  // The game reaches SDL through the library it opens; this test links SDL too (through SDL2_mixer)
  // for the surface, and both are the one library.
  std::shared_ptr<const SdlLibrary> sdl = SdlLibrary::open();
  SoftwareTarget() {
    surface = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
    renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
  }
  ~SoftwareTarget() {
    if (renderer) SDL_DestroyRenderer(renderer);
    if (surface) SDL_FreeSurface(surface);
  }
  uint32_t at(int x, int y) const {
    return reinterpret_cast<const uint32_t*>(static_cast<const unsigned char*>(surface->pixels) +
                                             y * surface->pitch)[x] &
           0xFFFFFF;
  }
  SDL_Surface* surface;
  SDL_Renderer* renderer;
};

int channelDiff(uint32_t p, uint32_t q) {
  int d = 0;
  for (int shift : {0, 8, 16}) d = std::max(d, std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)));
  return d;
}

// Pixels where the target and cairo's playing of the same list differ by more than `tolerance`.
int pixelsOff(const SoftwareTarget& target, const DrawList& list, int tolerance) {
  return pixelsOffWholeRedraw(static_cast<const unsigned char*>(target.surface->pixels), target.surface->pitch, list,
                              tolerance);
}

struct Scene : CompositorScene {
  Renderer renderer;
  DrawList list;
  // SDL's software renderer turns a copy its own way, a pixel or so from cairo's: turned quads have a
  // test of their own.
  Scene() { holder->disown(turned); }
  void frame(TextureCompositor& compositor, SDL_Renderer* target) {
    renderer.build(list, root, {}, kW, kH);
    compositor.draw(list);
    SDL_RenderFlush(target);
    renderer.endFrame();
  }
};

TEST(TextureCompositorTest, ShowsWhatCairoShowsAndUploadsEachRasterOnce) {
  SoftwareTarget target;
  ASSERT_NE(target.renderer, nullptr) << SDL_GetError();
  Scene scene;
  ASSERT_NE(target.sdl, nullptr);
  TextureCompositor compositor(*target.sdl, target.renderer);
  EXPECT_TRUE(compositor.keepsPixels());
  scene.frame(compositor, target.renderer);
  EXPECT_EQ(compositor.stats().uploads, 2);
  EXPECT_EQ(compositor.textureCount(), 2);
  EXPECT_EQ(compositor.stats().redrawn, kW * kH);  // the first frame is drawn whole
  // Quads on whole pixels are copied exactly; only the half-faded one's blending may round.
  EXPECT_EQ(pixelsOff(target, scene.list, 2), 0);
  EXPECT_EQ(target.at(25, 14), 0xFF0000u);
  EXPECT_EQ(target.at(75, 20), 0x2040FFu);
  EXPECT_EQ(target.at(65, 50), 0u);  // clipped away

  // Moved: its rasters are known, and only where it was and where it is now is drawn again.
  scene.faded->setX(5);
  scene.frame(compositor, target.renderer);
  EXPECT_EQ(compositor.stats().uploads, 0);
  EXPECT_LE(compositor.stats().redrawn, (35 + 8) * (30 + 8));  // a few pixels of margin around them
  EXPECT_GT(compositor.stats().redrawn, 0);
  EXPECT_EQ(pixelsOff(target, scene.list, 2), 0);

  // Nothing changed: nothing is drawn.
  scene.frame(compositor, target.renderer);
  EXPECT_EQ(compositor.stats().redrawn, 0);
  EXPECT_EQ(compositor.stats().quads, 0);

  // Stacked the other way round: the overlap changes though no quad did.
  scene.root.restack(scene.red.get(), 1);
  scene.frame(compositor, target.renderer);
  EXPECT_GT(compositor.stats().redrawn, 0);
  EXPECT_EQ(pixelsOff(target, scene.list, 2), 0);

  // A shape drawn anew: its new raster is uploaded; the old one's texture goes with the old raster
  // once no frame holds it.
  scene.faded->sketch().addRect(0, 0, 5, 5);
  scene.frame(compositor, target.renderer);
  EXPECT_EQ(compositor.stats().uploads, 1);
  scene.frame(compositor, target.renderer);
  EXPECT_EQ(compositor.textureCount(), 2);
  EXPECT_EQ(pixelsOff(target, scene.list, 2), 0);
  scene.root.disown(scene.faded.get());
  scene.frame(compositor, target.renderer);
  scene.frame(compositor, target.renderer);
  EXPECT_EQ(compositor.textureCount(), 1);
  EXPECT_EQ(pixelsOff(target, scene.list, 2), 0);
}

TEST(TextureCompositorTest, TurnedScaledAndMirroredQuadsLandWhereCairoPutsThem) {
  SoftwareTarget target;
  ASSERT_NE(target.renderer, nullptr) << SDL_GetError();
  ASSERT_NE(target.sdl, nullptr);
  TextureCompositor compositor(*target.sdl, target.renderer);
  struct Case {
    const char* name;
    double x, y, sx, sy, rotation;
  } cases[] = {
      {"scaled", 20, 20, 1.5, 2, 0},
      {"mirrored", 70, 10, -1, 1, 0},
      {"upside down", 20, 70, 1, -1, 0},
      {"turned", 50, 20, 1, 1, 30},
      {"turned and scaled", 50, 30, 1.3, 0.7, -50},
      {"turned and mirrored", 60, 40, -1, 1, 20},
  };
  cairo_surface_t* raster = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 24, 16);
  cairo_t* cr = cairo_create(raster);
  cairo_set_source_rgb(cr, 0.9, 0.75, 0.25);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 0.1, 0.2, 0.9);  // a corner marks which way round it is
  cairo_rectangle(cr, 0, 0, 8, 6);
  cairo_fill(cr);
  cairo_destroy(cr);
  cairo_surface_flush(raster);
  for (const Case& c : cases) {
    DrawList list;
    list.setSize(kW, kH);
    list.add({raster, Matrix::compose(c.x, c.y, c.sx, c.sy, c.rotation), 1, true, std::nullopt});
    compositor.draw(list);
    SDL_RenderFlush(target.renderer);
    // Edges are smoothed differently: inside them, each part of the picture must be where cairo puts it.
    struct Spot {
      double x, y;
      uint32_t rgb;
    } spots[] = {{3, 2.5, 0x1A33E6}, {5, 3.5, 0x1A33E6}, {18, 11, 0xE6BF40}, {12, 12, 0xE6BF40}, {19, 3, 0xE6BF40}};
    for (const Spot& spot : spots) {
      Point p = list.quads()[0].matrix.apply({spot.x, spot.y});
      EXPECT_LE(channelDiff(target.at(int(p.x), int(p.y)), spot.rgb), 24)
          << c.name << " at " << spot.x << "," << spot.y << " drawn at " << p.x << "," << p.y;
    }
    EXPECT_LE(pixelsOff(target, list, 24), 4 * (24 + 16) * std::max(std::abs(c.sx), std::abs(c.sy))) << c.name;
  }
  cairo_surface_destroy(raster);
}

}  // namespace
