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

cairo_surface_t* HeadlessHost::renderStage() {
  Stage& stage = runtime_.stage();
  int w = std::max(1, static_cast<int>(std::lround(stage.pixelWidth())));
  int h = std::max(1, static_cast<int>(std::lround(stage.pixelHeight())));
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  renderer_.render(cr, stage, Matrix{});
  renderer_.endFrame();
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  return surface;
}

HeadlessHost::~HeadlessHost() {
  if (frame_) cairo_surface_destroy(frame_);
}

cairo_surface_t* HeadlessHost::frame() {
  // Every change, a resize included, marks the runtime dirty.
  if (!frame_ || runtime_.dirty()) {
    if (frame_) cairo_surface_destroy(frame_);
    frame_ = renderStage();
    runtime_.clearDirty();
    if (renderer_.wantsAnotherFrame()) runtime_.invalidate();
  }
  return frame_;
}

bool HeadlessHost::shot(const std::string& path, std::string* error) {
  cairo_status_t status = cairo_surface_write_to_png(frame(), path.c_str());
  if (status != CAIRO_STATUS_SUCCESS) {
    if (error) *error = "cannot write " + path + ": " + cairo_status_to_string(status);
    return false;
  }
  return true;
}

std::optional<uint32_t> HeadlessHost::pixel(int x, int y, std::string* error) {
  cairo_surface_t* surface = frame();
  int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
  std::optional<uint32_t> out;
  if (x < 0 || y < 0 || x >= w || y >= h) {
    if (error) *error = "lies outside the " + std::to_string(w) + "x" + std::to_string(h) + " stage";
  } else {
    // The background is opaque, so the premultiplied value is the colour itself.
    const unsigned char* row =
        cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    out = reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
  }
  return out;
}

}  // namespace lk
