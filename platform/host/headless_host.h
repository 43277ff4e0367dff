// The headless host: no window and no audio device. The clock moves only when told to; sounds are
// recorded; the stage is still drawn, the way the window draws it (the same draw list, composed here in
// memory straight from the rasters), for screenshots and pixel checks.
#pragma once

#include <cairo.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "asset_library.h"
#include "draw_list.h"
#include "first_frame_mark.h"
#include "renderer.h"
#include "runtime.h"
#include "script.h"
#include "sound.h"
#include "pixel_compositor.h"

namespace lk {

// Headless, a tick lets real time pass for loads in flight, up to this long, so that a script's clock
// and a real server's answers stay in step on a fast machine and a slow one alike (never while no load
// is pending).
constexpr int kHeadlessNetWaitPerTickMs = 5;

class HeadlessHost : public ScriptTarget {
 public:
  HeadlessHost(AssetLibrary& assets, int width = 800, int height = 480, Application::Host appHost = {});

  Runtime& runtime() override { return runtime_; }
  void advance(double ms) override;
  bool shot(const std::string& path, std::string* error) override;
  std::optional<uint32_t> pixel(int x, int y, std::string* error) override;

  RecordingSound& sound() { return sound_; }
  // SIGTERM or SIGINT when one is waiting, held (see holdStopSignals); a wait stops early for it.
  int stopSignal() override;
  // Holds SIGTERM and SIGINT for the whole process, so that a headless run ends cleanly at its next
  // step instead of where the signal falls. Before any thread starts: the threads made later inherit it.
  static void holdStopSignals();
  // A script's notes for a recording: the caption shown now, and each chapter with the clock time it
  // began (microseconds).
  void caption(const std::string& text) override { caption_ = text; }
  void chapter(const std::string& title) override { chapters_.push_back({clockUs_, title}); }
  const std::string& captionShown() const { return caption_; }
  const std::vector<std::pair<int64_t, std::string>>& chapters() const { return chapters_; }
  // Draws the frame if anything changed since the last one (a resize included); true when it did.
  bool drawFrame();
  // The stage as drawn, drawn first if anything changed: an RGB24 image of the stage's size, owned by
  // the host and good until the next frame; nullptr when there is no memory for it.
  cairo_surface_t* frame();
  const PixelCompositor& compositor() const { return compositor_; }

  HeadlessHost(const HeadlessHost&) = delete;
  HeadlessHost& operator=(const HeadlessHost&) = delete;
  ~HeadlessHost() override;

 private:
  // The frame's memory, made again when the stage's size changes.
  bool makeTarget(int width, int height);
  int64_t clockUs_ = 0;  // the recorder's view of the runtime clock
  std::string caption_;
  std::vector<std::pair<int64_t, std::string>> chapters_;
  RecordingSound sound_;
  Runtime runtime_;
  Renderer renderer_;
  DrawList list_;
  PixelCompositor compositor_;
  cairo_surface_t* image_ = nullptr;  // the frame
  FirstFrameMark firstFrame_;
};

}  // namespace lk
