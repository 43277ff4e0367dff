#include "texture_compositor.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace lk {

// Textures whose rasters are gone, waiting to be destroyed on the renderer's thread (a raster may be
// freed on a worker thread).
struct TextureCompositor::Graveyard {
  std::mutex mutex;
  std::vector<SDL_Texture*> dead;
  bool closed = false;  // the compositor is gone: its renderer frees what is left
  int count = 0;
  size_t bytes = 0;
};

// Hung on a raster: its textures (tiles, when it is larger than the device takes), dying with it.
struct TextureCompositor::Tag {
  struct Tile {
    SDL_Texture* texture;
    int x, y, width, height;
    bool smooth;
  };
  std::shared_ptr<Graveyard> grave;
  std::vector<Tile> tiles;
  size_t bytes = 0;
};

namespace {

const cairo_user_data_key_t kTagKey{};

void tagGone(void* data) {
  auto* tag = static_cast<TextureCompositor::Tag*>(data);
  {
    std::lock_guard lock(tag->grave->mutex);
    if (!tag->grave->closed) {
      for (auto& t : tag->tiles) tag->grave->dead.push_back(t.texture);
      tag->grave->count -= static_cast<int>(tag->tiles.size());
      tag->grave->bytes -= tag->bytes;
    }
  }
  delete tag;
}

void buryTheDead(TextureCompositor::Graveyard& grave) {
  std::vector<SDL_Texture*> dead;
  {
    std::lock_guard lock(grave.mutex);
    dead.swap(grave.dead);
  }
  for (SDL_Texture* t : dead) SDL_DestroyTexture(t);
}

}  // namespace

TextureCompositor::TextureCompositor(SDL_Renderer* renderer)
    : renderer_(renderer), grave_(std::make_shared<Graveyard>()) {
  blend_ = SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
                                      SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA,
                                      SDL_BLENDOPERATION_ADD);
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer_, &info) == 0 && info.max_texture_width > 0 && info.max_texture_height > 0)
    maxSide_ = std::min(info.max_texture_width, info.max_texture_height);
  // Renderers without custom blending (SDL's software one) take straight colour.
  SDL_Texture* probe = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 1, 1);
  premultiplied_ = probe && SDL_SetTextureBlendMode(probe, blend_) == 0;
  if (probe) SDL_DestroyTexture(probe);
  if (!premultiplied_) blend_ = SDL_BLENDMODE_BLEND;
}

TextureCompositor::~TextureCompositor() {
  buryTheDead(*grave_);
  std::lock_guard lock(grave_->mutex);
  grave_->closed = true;
}

void TextureCompositor::forgetTextures() {
  {
    std::lock_guard lock(grave_->mutex);
    grave_->closed = true;
    grave_->dead.clear();
  }
  grave_ = std::make_shared<Graveyard>();
}

int TextureCompositor::textureCount() const {
  std::lock_guard lock(grave_->mutex);
  return grave_->count;
}

size_t TextureCompositor::textureBytes() const {
  std::lock_guard lock(grave_->mutex);
  return grave_->bytes;
}

const TextureCompositor::Tag* TextureCompositor::tagFor(cairo_surface_t* raster) {
  auto* tag = static_cast<Tag*>(cairo_surface_get_user_data(raster, &kTagKey));
  if (tag && tag->grave == grave_) return tag;
  cairo_surface_flush(raster);
  int w = cairo_image_surface_get_width(raster), h = cairo_image_surface_get_height(raster);
  int stride = cairo_image_surface_get_stride(raster);
  const unsigned char* data = cairo_image_surface_get_data(raster);
  bool opaque = cairo_image_surface_get_format(raster) == CAIRO_FORMAT_RGB24;
  if (!data || w <= 0 || h <= 0) return nullptr;
  auto fresh = std::make_unique<Tag>();
  fresh->grave = grave_;
  std::vector<uint32_t> straight;
  for (int y = 0; y < h; y += maxSide_) {
    for (int x = 0; x < w; x += maxSide_) {
      int tw = std::min(maxSide_, w - x), th = std::min(maxSide_, h - y);
      SDL_Texture* t = SDL_CreateTexture(renderer_, opaque ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_ARGB8888,
                                         SDL_TEXTUREACCESS_STATIC, tw, th);
      if (!t) continue;
      const unsigned char* from = data + y * stride + x * 4;
      if (premultiplied_ || opaque) {
        SDL_UpdateTexture(t, nullptr, from, stride);
      } else {
        straight.resize(size_t(tw) * th);
        for (int r = 0; r < th; ++r) {
          const auto* row = reinterpret_cast<const uint32_t*>(from + r * stride);
          for (int c = 0; c < tw; ++c) {
            uint32_t p = row[c], a = p >> 24;
            if (a == 0 || a == 255) {
              straight[size_t(r) * tw + c] = a ? p : 0;
              continue;
            }
            auto ch = [&](int s) { return std::min(255u, (((p >> s) & 0xFF) * 255 + a / 2) / a) << s; };
            straight[size_t(r) * tw + c] = (a << 24) | ch(16) | ch(8) | ch(0);
          }
        }
        SDL_UpdateTexture(t, nullptr, straight.data(), tw * 4);
      }
      SDL_SetTextureBlendMode(t, opaque ? SDL_BLENDMODE_BLEND : blend_);
      SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
      fresh->tiles.push_back({t, x, y, tw, th, true});
      fresh->bytes += size_t(tw) * th * 4;
    }
  }
  ++stats_.uploads;
  {
    std::lock_guard lock(grave_->mutex);
    grave_->count += static_cast<int>(fresh->tiles.size());
    grave_->bytes += fresh->bytes;
  }
  Tag* kept = fresh.release();
  // Replacing another compositor's tag lets its textures go to that compositor.
  if (cairo_surface_set_user_data(raster, &kTagKey, kept, tagGone) != CAIRO_STATUS_SUCCESS) {
    tagGone(kept);
    return nullptr;
  }
  return kept;
}

void TextureCompositor::draw(const DrawList& list) {
  stats_ = {};
  buryTheDead(*grave_);
  SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  std::optional<PixelRect> clip;
  for (const DrawQuad& q : list.quads()) {
    if (q.clip && q.clip->isEmpty()) continue;
    Tag* tag = const_cast<Tag*>(tagFor(q.raster));
    if (!tag) continue;
    if (q.clip != clip) {
      clip = q.clip;
      if (clip) {
        SDL_Rect r{clip->x, clip->y, clip->width, clip->height};
        SDL_RenderSetClipRect(renderer_, &r);
      } else {
        SDL_RenderSetClipRect(renderer_, nullptr);
      }
    }
    auto level = static_cast<Uint8>(std::lround(std::clamp(q.alpha, 0.0, 1.0) * 255));
    SDL_Color colour = premultiplied_ ? SDL_Color{level, level, level, level} : SDL_Color{255, 255, 255, level};
    for (auto& tile : tag->tiles) {
      if (tile.smooth != q.smooth) {
        SDL_SetTextureScaleMode(tile.texture, q.smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
        tile.smooth = q.smooth;
      }
      SDL_Vertex v[4];
      const double xs[2] = {double(tile.x), double(tile.x + tile.width)};
      const double ys[2] = {double(tile.y), double(tile.y + tile.height)};
      for (int i = 0; i < 4; ++i) {
        Point p = q.matrix.apply({xs[i & 1], ys[i >> 1]});
        v[i].position = {static_cast<float>(p.x), static_cast<float>(p.y)};
        v[i].color = colour;
        v[i].tex_coord = {static_cast<float>(i & 1), static_cast<float>(i >> 1)};
      }
      static const int kIndices[6] = {0, 1, 2, 1, 3, 2};
      SDL_RenderGeometry(renderer_, tile.texture, v, 4, kIndices, 6);
      ++stats_.quads;
    }
  }
  SDL_RenderSetClipRect(renderer_, nullptr);
}

}  // namespace lk
