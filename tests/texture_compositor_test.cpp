// The window's compositor on SDL's software renderer: it shows what cairo shows, uploads a raster once,
// and frees a texture with its raster.
#include <gtest/gtest.h>

#include "draw_list.h"
#include "renderer.h"
#include "sketch.h"
#include "test_shapes.h"
#include "texture_compositor.h"

using namespace lk;

namespace {

struct SoftwareTarget {
  SoftwareTarget() {
    surface = SDL_CreateRGBSurfaceWithFormat(0, 100, 80, 32, SDL_PIXELFORMAT_ARGB8888);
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

TEST(TextureCompositorTest, ShowsWhatCairoShowsAndUploadsEachRasterOnce) {
  SoftwareTarget target;
  ASSERT_NE(target.renderer, nullptr) << SDL_GetError();
  Group root;
  root.adopt(filledRect(10, 10, 30, 20, 0xFF0000));
  auto* faded = root.adopt(filledRect(20, 15, 30, 30, 0x00FF80));
  faded->setAlpha(0.5);
  auto holder = std::make_shared<Group>();
  holder->setClipRect(Rect{60, 0, 20, 40});
  holder->adopt(filledRect(50, 10, 40, 60, 0x2040FF));
  root.adopt(holder);

  Renderer renderer;
  DrawList list;
  renderer.build(list, root, {}, 100, 80);
  cairo_surface_t* expected = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 100, 80);
  cairo_t* cr = cairo_create(expected);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  paintDrawList(cr, list);
  cairo_destroy(cr);
  cairo_surface_flush(expected);

  TextureCompositor compositor(target.renderer);
  compositor.draw(list);
  SDL_RenderFlush(target.renderer);
  EXPECT_EQ(compositor.stats().uploads, 3);
  EXPECT_EQ(compositor.textureCount(), 3);
  // SDL's software renderer may sample an edge pixel's neighbour where a quad ends; inside it agrees.
  int off = 0;
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 100; ++x) {
      uint32_t want = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(expected) +
                                                        y * cairo_image_surface_get_stride(expected))[x] &
                      0xFFFFFF;
      if (channelDiff(want, target.at(x, y)) > 3) ++off;
    }
  EXPECT_LE(off, 100 * 80 / 50);
  EXPECT_EQ(target.at(25, 12), 0xFF0000u);
  EXPECT_EQ(target.at(65, 50), 0u);  // clipped away
  cairo_surface_destroy(expected);
  renderer.endFrame();

  // The same rasters again: nothing to upload.
  faded->setX(5);
  renderer.build(list, root, {}, 100, 80);
  compositor.draw(list);
  EXPECT_EQ(compositor.stats().uploads, 0);
  EXPECT_EQ(compositor.stats().quads, 3);
  renderer.endFrame();

  // A shape drawn anew: its new raster is uploaded, the old one's texture goes with the old raster.
  faded->sketch().addRect(0, 0, 5, 5);
  renderer.build(list, root, {}, 100, 80);
  compositor.draw(list);
  EXPECT_EQ(compositor.stats().uploads, 1);
  renderer.endFrame();
  EXPECT_EQ(compositor.textureCount(), 3);
  list.clear();
  root.disown(faded);
  renderer.build(list, root, {}, 100, 80);
  renderer.endFrame();
  EXPECT_EQ(compositor.textureCount(), 2);
}

}  // namespace
