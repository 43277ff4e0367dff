#include "headless_host.h"

#include <signal.h>

#include <algorithm>
#include <cmath>

#include "backends.h"
#include "svg_raster.h"

namespace lk {

HeadlessHost::HeadlessHost(AssetLibrary& assets, int width, int height, Application::Host appHost)
    : sound_(&clockUs_), runtime_(assets, sound_, std::move(appHost)) {
  installBackends(runtime_);
  runtime_.setNetWaitPerTick(kHeadlessNetWaitPerTickMs);
  runtime_.resizeStage(width, height);
}

HeadlessHost::~HeadlessHost() {
  list_.clear();
  compositor_.forget();
  if (image_) cairo_surface_destroy(image_);
}

void HeadlessHost::advance(double ms) {
  int64_t end = runtime_.now() + static_cast<int64_t>(std::llround(std::max(0.0, ms) * 1000.0));
  // Step from one due time to the next so that the recorder stamps each sound with the time it started.
  do {
    if (stopSignal()) break;
    int64_t now = runtime_.now(), step = end;
    if (auto due = runtime_.nextDue(); due && *due > now && *due < end) step = *due;
    clockUs_ = step;
    runtime_.advance((step - now) / 1000.0);
    if (runtime_.now() <= now && step > now) break;  // the clock did not move: never spin
  } while (runtime_.now() < end);
  clockUs_ = runtime_.now();
}

int HeadlessHost::stopSignal() {
  sigset_t pending;
  if (sigpending(&pending) != 0) return 0;
  for (int signal : {SIGTERM, SIGINT})
    if (sigismember(&pending, signal)) return signal;
  return 0;
}

void HeadlessHost::holdStopSignals() {
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
}

bool HeadlessHost::makeTarget(int width, int height) {
  if (image_) cairo_surface_destroy(image_);
  // The frame's pixels on pages made writable at once: the first frame paints every one of them, and a
  // page touched first by painting faults on its own (a fifth of the first frame's time at 800 x 480).
  image_ = newKeptSurface(width, height, true, nullptr, true, CAIRO_FORMAT_RGB24);
  if (!image_) image_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  compositor_.forget();
  if (cairo_surface_status(image_) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(image_);
    image_ = nullptr;
    return false;
  }
  return true;
}

bool HeadlessHost::drawFrame() {
  Stage& stage = runtime_.stage();
  int w = std::max(1, static_cast<int>(std::lround(stage.pixelWidth())));
  int h = std::max(1, static_cast<int>(std::lround(stage.pixelHeight())));
  bool resized =
      !image_ || cairo_image_surface_get_width(image_) != w || cairo_image_surface_get_height(image_) != h;
  // Every change, a resize included, marks the runtime dirty.
  if (!resized && !runtime_.dirty()) return false;
  if (resized && !makeTarget(w, h)) return false;
  renderer_.build(list_, stage, Matrix{}, w, h);
  compositor_.draw(list_, image_);
  firstFrame_.shown();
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
