#include "headless_host.h"

#include <algorithm>
#include <cmath>

#include "backends.h"

namespace lk {

HeadlessHost::HeadlessHost(AssetLibrary& assets, int width, int height, Application::Host appHost)
    : sound_(&clockUs_), runtime_(assets, sound_, std::move(appHost)) {
  installBackends(runtime_);
  runtime_.resizeStage(width, height);
}

HeadlessHost::~HeadlessHost() {
  list_.clear();
  dropTarget();
}

void HeadlessHost::advance(double ms) {
  int64_t end = runtime_.now() + static_cast<int64_t>(std::llround(std::max(0.0, ms) * 1000.0));
  // Step from one due time to the next so that the recorder stamps each sound with the time it started.
  do {
    int64_t now = runtime_.now(), step = end;
    if (auto due = runtime_.nextDue(); due && *due > now && *due < end) step = *due;
    clockUs_ = step;
    runtime_.advance((step - now) / 1000.0);
    if (runtime_.now() <= now && step > now) break;  // the clock did not move: never spin
  } while (runtime_.now() < end);
  clockUs_ = runtime_.now();
}

void HeadlessHost::dropTarget() {
  if (image_) cairo_surface_destroy(image_);
  image_ = nullptr;
  compositor_.reset();  // before its renderer
  if (targetRenderer_) SDL_DestroyRenderer(targetRenderer_);
  targetRenderer_ = nullptr;
  if (target_) SDL_FreeSurface(target_);
  target_ = nullptr;
}

bool HeadlessHost::makeTarget(int width, int height) {
  dropTarget();
  target_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (target_) targetRenderer_ = SDL_CreateSoftwareRenderer(target_);
  if (!targetRenderer_) {
    dropTarget();
    return false;
  }
  compositor_ = std::make_unique<TextureCompositor>(targetRenderer_);
  // SDL's ARGB8888 is cairo's RGB24 in memory: the same pixels, read in place.
  image_ = cairo_image_surface_create_for_data(static_cast<unsigned char*>(target_->pixels), CAIRO_FORMAT_RGB24,
                                               width, height, target_->pitch);
  if (cairo_surface_status(image_) != CAIRO_STATUS_SUCCESS) {
    dropTarget();
    return false;
  }
  return true;
}

bool HeadlessHost::drawFrame() {
  Stage& stage = runtime_.stage();
  int w = std::max(1, static_cast<int>(std::lround(stage.pixelWidth())));
  int h = std::max(1, static_cast<int>(std::lround(stage.pixelHeight())));
  bool resized = !target_ || target_->w != w || target_->h != h;
  // Every change, a resize included, marks the runtime dirty.
  if (!resized && !runtime_.dirty()) return false;
  if (resized && !makeTarget(w, h)) return false;
  renderer_.build(list_, stage, Matrix{}, w, h);
  compositor_->draw(list_);
  SDL_RenderFlush(targetRenderer_);
  cairo_surface_mark_dirty(image_);
  runtime_.clearDirty();
  renderer_.endFrame();
  if (renderer_.wantsAnotherFrame()) runtime_.invalidate();
  return true;
}

cairo_surface_t* HeadlessHost::frame() {
  drawFrame();
  return image_;
}

bool HeadlessHost::shot(const std::string& path, std::string* error) {
  cairo_surface_t* image = frame();
  cairo_status_t status = image ? cairo_surface_write_to_png(image, path.c_str()) : CAIRO_STATUS_NO_MEMORY;
  if (status != CAIRO_STATUS_SUCCESS) {
    if (error) *error = "cannot write " + path + ": " + cairo_status_to_string(status);
    return false;
  }
  return true;
}

std::optional<uint32_t> HeadlessHost::pixel(int x, int y, std::string* error) {
  cairo_surface_t* image = frame();
  if (!image) {
    if (error) *error = "the stage could not be drawn";
    return std::nullopt;
  }
  int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
  if (x < 0 || y < 0 || x >= w || y >= h) {
    if (error) *error = "lies outside the " + std::to_string(w) + "x" + std::to_string(h) + " stage";
    return std::nullopt;
  }
  const unsigned char* row = cairo_image_surface_get_data(image) + y * cairo_image_surface_get_stride(image);
  return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
}

}  // namespace lk
