// Draws a frame's draw list with SDL's renderer: one texture per raster, made when the raster is first
// drawn and freed with it, so a frame of rasters already seen uploads nothing.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <memory>

#include "draw_list.h"

namespace lk {

class TextureCompositor {
 public:
  explicit TextureCompositor(SDL_Renderer* renderer);
  ~TextureCompositor();
  TextureCompositor(const TextureCompositor&) = delete;
  TextureCompositor& operator=(const TextureCompositor&) = delete;

  // Clears the renderer's target to black and draws the list on it; the caller presents.
  void draw(const DrawList& list);
  // After the device lost its textures: every raster is uploaded again when next drawn.
  void forgetTextures();

  struct Stats {
    int uploads = 0;  // rasters made into textures by the last draw
    int quads = 0;    // quads drawn by the last draw
  };
  const Stats& stats() const { return stats_; }
  // Textures alive and their bytes.
  int textureCount() const;
  size_t textureBytes() const;

  struct Graveyard;
  struct Tag;

 private:
  const Tag* tagFor(cairo_surface_t* raster);
  SDL_Renderer* renderer_;
  std::shared_ptr<Graveyard> grave_;
  bool premultiplied_ = true;  // the renderer blends premultiplied colour (else colour is straightened)
  SDL_BlendMode blend_;
  int maxSide_ = 4096;
  Stats stats_;
};

}  // namespace lk
