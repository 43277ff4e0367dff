// Draws a frame's draw list with SDL's renderer: one texture per raster, made when the raster is first
// drawn and freed with it, so a frame of rasters already seen uploads nothing.
//
// Only the areas where this frame's list differs from the last one's are drawn again: on SDL's
// software renderer straight into the window, which keeps its pixels; on a GPU into a texture that
// holds the frame, which is then copied whole to the back buffer.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "draw_list.h"
#include "frame_damage.h"
#include "sdl_library.h"

namespace lk {

class TextureCompositor {
 public:
  // `sdl` outlives the compositor.
  TextureCompositor(const SdlLibrary& sdl, SDL_Renderer* renderer);
  ~TextureCompositor();
  TextureCompositor(const TextureCompositor&) = delete;
  TextureCompositor& operator=(const TextureCompositor&) = delete;

  // Brings the renderer's target to the list (on black); the caller presents.
  void draw(const DrawList& list);
  // After the device lost its textures: every raster is uploaded again when next drawn, and the next
  // frame is drawn whole.
  void forgetTextures();
  // After the device lost what its render targets held: the next frame is drawn whole.
  void forgetFrame() { damage_.forget(); }
  // Whether the target keeps its pixels, so that frames are drawn only where they changed.
  bool keepsPixels() const { return keepsPixels_; }

  struct Stats {
    int uploads = 0;          // rasters made into textures by the last draw
    int quads = 0;            // quads drawn by the last draw
    long long redrawn = 0;    // device pixels the last draw painted again
  };
  const Stats& stats() const { return stats_; }
  // Textures alive.
  int textureCount() const;

  struct Graveyard;
  struct Tag;

 private:
  Tag* tagFor(cairo_surface_t* raster);
  void keepIdleWithin(size_t bytes);
  void drawQuad(const DrawQuad& q, Tag& tag);
  // Draws a quad of one stretched pixel as a filled rectangle; false for any other quad.
  bool fillQuad(const DrawQuad& q);
  void setClip(const std::optional<PixelRect>& clip);
  const SdlLibrary& sdl_;
  SDL_Renderer* renderer_;
  std::shared_ptr<Graveyard> grave_;
  bool premultiplied_ = true;  // the renderer blends premultiplied colour (else colour is straightened)
  bool keepsPixels_ = false;
  SDL_BlendMode blend_;
  int maxSide_ = 4096;
  uint64_t frame_ = 0;  // frames drawn
  Stats stats_;
  FrameDamage damage_;
  SDL_Texture* frameTexture_ = nullptr;  // the frame, on a GPU
  int frameWidth_ = 0, frameHeight_ = 0;
};

}  // namespace lk
