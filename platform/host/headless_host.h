// The headless host: no window and no audio device. The clock moves only when told to; sounds are
// recorded; the stage still renders, for screenshots and pixel checks.
#pragma once

#include <cairo.h>

#include <optional>
#include <string>

#include "asset_library.h"
#include "renderer.h"
#include "runtime.h"
#include "script.h"
#include "sound.h"

namespace lk {

class HeadlessHost : public ScriptTarget {
 public:
  HeadlessHost(AssetLibrary& assets, int width = 800, int height = 480, Application::Host appHost = {});

  Runtime& runtime() override { return runtime_; }
  void advance(double ms) override;
  bool shot(const std::string& path, std::string* error) override;
  std::optional<uint32_t> pixel(int x, int y, std::string* error) override;

  RecordingSound& sound() { return sound_; }
  // The stage as drawn: an ARGB32 image of the stage's size on black. The caller destroys it.
  cairo_surface_t* renderStage();

  HeadlessHost(const HeadlessHost&) = delete;
  HeadlessHost& operator=(const HeadlessHost&) = delete;
  ~HeadlessHost() override;

 private:
  // The last frame drawn, drawn again only when something changed (as the window does).
  cairo_surface_t* frame();
  cairo_surface_t* frame_ = nullptr;
  int64_t clockUs_ = 0;  // the recorder's view of the runtime clock
  RecordingSound sound_;
  Runtime runtime_;
  Renderer renderer_;
};

}  // namespace lk
