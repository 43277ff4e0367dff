#include "texture_compositor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace lk {

// The compositor's textures, shared with the tags that hold them: a raster may be freed on a worker
// thread, so its textures wait here to be destroyed on the renderer's thread.
struct TextureCompositor::Graveyard {
  std::mutex mutex;
  std::vector<SDL_Texture*> dead;
  std::unordered_set<Tag*> tags;  // the live tags: those whose rasters still exist
  bool closed = false;            // the compositor is gone: its renderer frees what is left
  int count = 0;
};

// Hung on a raster: its textures (tiles, when it is larger than the device takes), dying with it.
// A tag whose textures were let go for room keeps its place and uploads again when next drawn.
struct TextureCompositor::Tag {
  struct Tile {
    SDL_Texture* texture;
    int x, y, width, height;
    bool smooth;
  };
  std::shared_ptr<Graveyard> grave;
  std::vector<Tile> tiles;
  size_t bytes = 0;
  uint64_t lastFrame = 0;  // the last frame that drew it
};

namespace {

const cairo_user_data_key_t kTagKey{};

// Under the graveyard's lock: the tag's textures go to be destroyed.
void buryTiles(TextureCompositor::Graveyard& grave, TextureCompositor::Tag& tag) {
  for (auto& t : tag.tiles) grave.dead.push_back(t.texture);
  grave.count -= static_cast<int>(tag.tiles.size());
  tag.tiles.clear();
  tag.bytes = 0;
}

void tagGone(void* data) {
  auto* tag = static_cast<TextureCompositor::Tag*>(data);
  {
    std::lock_guard lock(tag->grave->mutex);
    if (!tag->grave->closed) {
      tag->grave->tags.erase(tag);
      buryTiles(*tag->grave, *tag);
    }
  }
  delete tag;
}

void buryTheDead(const SdlLibrary& sdl, TextureCompositor::Graveyard& grave) {
  std::vector<SDL_Texture*> dead;
  {
    std::lock_guard lock(grave.mutex);
    dead.swap(grave.dead);
  }
  for (SDL_Texture* t : dead) sdl.destroyTexture(t);
}

// Premultiplied rows to straight colour, for renderers that blend straight colour: 255 / alpha as a
// 16.16 factor per alpha, so no pixel divides.
void straighten(const unsigned char* from, int fromStride, unsigned char* to, int toStride, int width, int height) {
  static const std::array<uint32_t, 256> factor = [] {
    std::array<uint32_t, 256> f{};
    for (uint32_t a = 1; a < 256; ++a) f[a] = (255u * 65536u + a / 2) / a;
    return f;
  }();
  for (int r = 0; r < height; ++r) {
    const auto* in = reinterpret_cast<const uint32_t*>(from + static_cast<size_t>(r) * fromStride);
    auto* out = reinterpret_cast<uint32_t*>(to + static_cast<size_t>(r) * toStride);
    for (int c = 0; c < width; ++c) {
      uint32_t p = in[c], a = p >> 24;
      if (a == 255 || a == 0) {
        out[c] = a ? p : 0;
        continue;
      }
      uint32_t f = factor[a];
      auto ch = [&](int s) { return std::min(255u, (((p >> s) & 0xFF) * f + 32768) >> 16) << s; };
      out[c] = (a << 24) | ch(16) | ch(8) | ch(0);
    }
  }
}

}  // namespace

TextureCompositor::TextureCompositor(const SdlLibrary& sdl, SDL_Renderer* renderer)
    : sdl_(sdl), renderer_(renderer), grave_(std::make_shared<Graveyard>()) {
  blend_ = sdl_.composeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
                                      SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA,
                                      SDL_BLENDOPERATION_ADD);
  SDL_RendererInfo info;
  if (sdl_.getRendererInfo(renderer_, &info) == 0) {
    if (info.max_texture_width > 0 && info.max_texture_height > 0)
      maxSide_ = std::min(info.max_texture_width, info.max_texture_height);
    // SDL's software renderer draws into memory that stays as it was left; a GPU's back buffer does not.
    keepsPixels_ = info.name && std::strcmp(info.name, "software") == 0;
  }
  // Renderers without custom blending (SDL's software one) take straight colour.
  SDL_Texture* probe = sdl_.createTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 1, 1);
  premultiplied_ = probe && sdl_.setTextureBlendMode(probe, blend_) == 0;
  if (probe) sdl_.destroyTexture(probe);
  if (!premultiplied_) blend_ = SDL_BLENDMODE_BLEND;
}

TextureCompositor::~TextureCompositor() {
  damage_.forget();
  if (frameTexture_) sdl_.destroyTexture(frameTexture_);
  buryTheDead(sdl_, *grave_);
  std::lock_guard lock(grave_->mutex);
  grave_->closed = true;
}

void TextureCompositor::forgetTextures() {
  damage_.forget();
  if (frameTexture_) sdl_.destroyTexture(frameTexture_);
  frameTexture_ = nullptr;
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

void TextureCompositor::keepIdleWithin(size_t bytes) {
  std::lock_guard lock(grave_->mutex);
  std::vector<Tag*> idle;
  size_t idleBytes = 0;
  for (Tag* t : grave_->tags)
    if (!t->tiles.empty() && t->lastFrame != frame_) {
      idle.push_back(t);
      idleBytes += t->bytes;
    }
  if (idleBytes <= bytes) return;
  std::sort(idle.begin(), idle.end(), [](const Tag* p, const Tag* q) { return p->lastFrame < q->lastFrame; });
  for (Tag* t : idle) {
    if (idleBytes <= bytes) break;
    idleBytes -= t->bytes;
    buryTiles(*grave_, *t);
  }
}

TextureCompositor::Tag* TextureCompositor::tagFor(cairo_surface_t* raster) {
  auto* tag = static_cast<Tag*>(cairo_surface_get_user_data(raster, &kTagKey));
  if (tag && tag->grave != grave_) tag = nullptr;  // another compositor's, or from before the device was lost
  if (tag && !tag->tiles.empty()) {
    tag->lastFrame = frame_;
    return tag;
  }
  cairo_surface_flush(raster);
  int w = cairo_image_surface_get_width(raster), h = cairo_image_surface_get_height(raster);
  int stride = cairo_image_surface_get_stride(raster);
  const unsigned char* data = cairo_image_surface_get_data(raster);
  bool opaque = cairo_image_surface_get_format(raster) == CAIRO_FORMAT_RGB24;
  if (!data || w <= 0 || h <= 0) return nullptr;
  if (!tag) {
    auto fresh = std::make_unique<Tag>();
    fresh->grave = grave_;
    // Replacing another compositor's tag lets its textures go to that compositor.
    if (cairo_surface_set_user_data(raster, &kTagKey, fresh.get(), tagGone) != CAIRO_STATUS_SUCCESS) return nullptr;
    tag = fresh.release();
    std::lock_guard lock(grave_->mutex);
    grave_->tags.insert(tag);
  }
  bool straight = !premultiplied_ && !opaque;
  std::vector<Tag::Tile> tiles;
  size_t bytes = 0;
  for (int y = 0; y < h; y += maxSide_) {
    for (int x = 0; x < w; x += maxSide_) {
      int tw = std::min(maxSide_, w - x), th = std::min(maxSide_, h - y);
      SDL_Texture* t = sdl_.createTexture(renderer_, opaque ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_ARGB8888,
                                         straight ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_STATIC, tw, th);
      if (!t) continue;
      const unsigned char* from = data + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 4;
      void* pixels = nullptr;
      int pitch = 0;
      if (!straight) {
        sdl_.updateTexture(t, nullptr, from, stride);
      } else if (sdl_.lockTexture(t, nullptr, &pixels, &pitch) == 0) {
        straighten(from, stride, static_cast<unsigned char*>(pixels), pitch, tw, th);
        sdl_.unlockTexture(t);
      }
      sdl_.setTextureBlendMode(t, opaque ? SDL_BLENDMODE_BLEND : blend_);
      sdl_.setTextureScaleMode(t, SDL_ScaleModeLinear);
      tiles.push_back({t, x, y, tw, th, true});
      bytes += size_t(tw) * th * 4;
    }
  }
  ++stats_.uploads;
  tag->tiles = std::move(tiles);
  tag->bytes = bytes;
  tag->lastFrame = frame_;
  std::lock_guard lock(grave_->mutex);
  grave_->count += static_cast<int>(tag->tiles.size());
  return tag;
}

namespace {

bool near(double v, double to) { return std::abs(v - to) < 1e-9; }
bool whole(double v) { return near(v, std::round(v)); }

}  // namespace

void TextureCompositor::setClip(const std::optional<PixelRect>& clip) {
  if (clip) {
    SDL_Rect r{clip->x, clip->y, clip->width, clip->height};
    sdl_.renderSetClipRect(renderer_, &r);
  } else {
    sdl_.renderSetClipRect(renderer_, nullptr);
  }
}

bool TextureCompositor::fillQuad(const DrawQuad& q) {
  const Matrix& m = q.matrix;
  if (cairo_image_surface_get_width(q.raster) != 1 || cairo_image_surface_get_height(q.raster) != 1 ||
      !near(m.b, 0) || !near(m.c, 0))
    return false;
  // One pixel stretched over an upright rectangle: a filled rectangle, in straight colour.
  cairo_surface_flush(q.raster);
  uint32_t p = *reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(q.raster));
  if (cairo_image_surface_get_format(q.raster) == CAIRO_FORMAT_RGB24) p |= 0xFF000000u;
  uint32_t colour = 0;
  straighten(reinterpret_cast<const unsigned char*>(&p), 4, reinterpret_cast<unsigned char*>(&colour), 4, 1, 1);
  auto straight = [&](int shift) { return static_cast<Uint8>((colour >> shift) & 0xFF); };
  auto level = static_cast<Uint8>(std::lround(std::clamp(q.alpha, 0.0, 1.0) * (p >> 24)));
  if (level == 0) return true;
  double x0 = std::min(m.tx, m.tx + m.a), x1 = std::max(m.tx, m.tx + m.a);
  double y0 = std::min(m.ty, m.ty + m.d), y1 = std::max(m.ty, m.ty + m.d);
  SDL_FRect r{static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1 - x0),
              static_cast<float>(y1 - y0)};
  sdl_.setRenderDrawBlendMode(renderer_, level == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  sdl_.setRenderDrawColor(renderer_, straight(16), straight(8), straight(0), level);
  sdl_.renderFillRectF(renderer_, &r);
  ++stats_.quads;
  return true;
}

void TextureCompositor::drawQuad(const DrawQuad& q, Tag& tag) {
  auto level = static_cast<Uint8>(std::lround(std::clamp(q.alpha, 0.0, 1.0) * 255));
  Uint8 tint = premultiplied_ ? level : 255;
  const Matrix& m = q.matrix;
  bool upright = near(m.b, 0) && near(m.c, 0);
  // Columns at right angles: a turn and a scale, which the renderer's turned copy draws.
  double sx = std::hypot(m.a, m.b), sy = std::hypot(m.c, m.d);
  bool turned = !upright && sx > 0 && sy > 0 && std::abs(m.a * m.c + m.b * m.d) < 1e-9 * sx * sy;
  for (auto& tile : tag.tiles) {
    if (tile.smooth != q.smooth) {
      sdl_.setTextureScaleMode(tile.texture, q.smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
      tile.smooth = q.smooth;
    }
    sdl_.setTextureColorMod(tile.texture, tint, tint, tint);
    sdl_.setTextureAlphaMod(tile.texture, level);
    ++stats_.quads;
    if (upright) {
      sdl_.setTextureBlendMode(tile.texture, level == 255 && rasterIsOpaque(q.raster) ? SDL_BLENDMODE_NONE : blend_);
      double x0 = m.a * tile.x + m.tx, x1 = m.a * (tile.x + tile.width) + m.tx;
      double y0 = m.d * tile.y + m.ty, y1 = m.d * (tile.y + tile.height) + m.ty;
      int flip = (x1 < x0 ? SDL_FLIP_HORIZONTAL : 0) | (y1 < y0 ? SDL_FLIP_VERTICAL : 0);
      SDL_FRect to{static_cast<float>(std::min(x0, x1)), static_cast<float>(std::min(y0, y1)),
                   static_cast<float>(std::abs(x1 - x0)), static_cast<float>(std::abs(y1 - y0))};
      if (flip == 0 && whole(x0) && whole(y0) && whole(x1) && whole(y1)) {
        // Whole pixels: a plain copy, exact on every renderer.
        SDL_Rect at{static_cast<int>(std::lround(x0)), static_cast<int>(std::lround(y0)),
                    static_cast<int>(std::lround(x1 - x0)), static_cast<int>(std::lround(y1 - y0))};
        sdl_.renderCopy(renderer_, tile.texture, nullptr, &at);
      } else if (flip == 0) {
        sdl_.renderCopyF(renderer_, tile.texture, nullptr, &to);
      } else {
        sdl_.renderCopyExF(renderer_, tile.texture, nullptr, &to, 0, nullptr, static_cast<SDL_RendererFlip>(flip));
      }
      continue;
    }
    sdl_.setTextureBlendMode(tile.texture, blend_);
    if (turned) {
      // Turned about the tile's first corner; a mirror image starts from its last row, flipped.
      bool mirrored = m.determinant() < 0;
      Point from = m.apply({double(tile.x), double(tile.y + (mirrored ? tile.height : 0))});
      SDL_FRect to{static_cast<float>(from.x), static_cast<float>(from.y), static_cast<float>(tile.width * sx),
                   static_cast<float>(tile.height * sy)};
      SDL_FPoint centre{0, 0};
      double degrees = std::atan2(m.b, m.a) * 180 / M_PI;
      sdl_.renderCopyExF(renderer_, tile.texture, nullptr, &to, degrees, &centre,
                        mirrored ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE);
      continue;
    }
    SDL_Color colour{tint, tint, tint, level};
    SDL_Vertex v[4];
    const double xs[2] = {double(tile.x), double(tile.x + tile.width)};
    const double ys[2] = {double(tile.y), double(tile.y + tile.height)};
    for (int i = 0; i < 4; ++i) {
      Point p = m.apply({xs[i & 1], ys[i >> 1]});
      v[i].position = {static_cast<float>(p.x), static_cast<float>(p.y)};
      v[i].color = colour;
      v[i].tex_coord = {static_cast<float>(i & 1), static_cast<float>(i >> 1)};
    }
    static const int kIndices[6] = {0, 1, 2, 1, 3, 2};
    sdl_.renderGeometry(renderer_, tile.texture, v, 4, kIndices, 6);
  }
}

void TextureCompositor::draw(const DrawList& list) {
  stats_ = {};
  ++frame_;
  buryTheDead(sdl_, *grave_);
  int w = list.width(), h = list.height();
  // A GPU's back buffer holds nothing worth keeping after a present: the frame is kept in a texture of
  // its own, drawn again where it changed and copied whole to the back buffer.
  bool intoFrame = false;
  if (!keepsPixels_ && sdl_.renderTargetSupported(renderer_) && w > 0 && h > 0) {
    if (!frameTexture_ || frameWidth_ != w || frameHeight_ != h) {
      if (frameTexture_) sdl_.destroyTexture(frameTexture_);
      frameTexture_ = sdl_.createTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
      frameWidth_ = w, frameHeight_ = h;
      damage_.forget();
    }
    intoFrame = frameTexture_ && sdl_.setRenderTarget(renderer_, frameTexture_) == 0;
  }
  std::vector<PixelRect> areas = damage_.update(list);
  if (!keepsPixels_ && !intoFrame) areas = {PixelRect{0, 0, w, h}};
  const auto& shown = damage_.shown();
  for (const PixelRect& area : areas) {
    setClip(area);
    std::optional<PixelRect> clip = area;
    bool hidden = false;
    size_t first = damage_.firstSeen(area, &hidden);
    if (!hidden) {
      sdl_.setRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
      sdl_.setRenderDrawColor(renderer_, 0, 0, 0, 255);
      SDL_Rect r{area.x, area.y, area.width, area.height};
      sdl_.renderFillRect(renderer_, &r);
    }
    stats_.redrawn += static_cast<long long>(area.width) * area.height;
    for (size_t i = first; i < shown.size(); ++i) {
      const DrawQuad& q = shown[i].quad;
      if (intersection(shown[i].reach, area).isEmpty()) continue;
      std::optional<PixelRect> wanted = q.clip ? intersection(*q.clip, area) : area;
      if (wanted != clip) setClip(clip = wanted);
      if (fillQuad(q)) continue;
      if (Tag* tag = tagFor(q.raster)) drawQuad(q, *tag);
    }
  }
  sdl_.renderSetClipRect(renderer_, nullptr);
  if (intoFrame) {
    sdl_.setRenderTarget(renderer_, nullptr);
    sdl_.renderSetClipRect(renderer_, nullptr);
    sdl_.setTextureBlendMode(frameTexture_, SDL_BLENDMODE_NONE);
    sdl_.renderCopy(renderer_, frameTexture_, nullptr, nullptr);
  }
  // The quads shown but not drawn again are still on the target: their textures are in use.
  for (const auto& s : shown)
    if (auto* tag = static_cast<Tag*>(cairo_surface_get_user_data(s.quad.raster, &kTagKey)); tag && tag->grave == grave_)
      tag->lastFrame = frame_;
  // Textures of rasters this frame did not draw wait within a budget, the least recently drawn going
  // first (to be uploaded again when drawn): on SDL's software renderer a texture is a second copy of
  // its raster in memory, so it keeps about a screen's worth; a GPU keeps them while their rasters live.
  size_t screen = static_cast<size_t>(std::max(0, w)) * std::max(0, h) * 4;
  keepIdleWithin(keepsPixels_ ? screen : SIZE_MAX);
  buryTheDead(sdl_, *grave_);
}

}  // namespace lk
