/*
 * Runs one throwaway librsvg parse and render on a background thread, with a mutex-guarded flag
 * that lets other threads wait for it and an owner object whose destructor joins it.
 */
#include "svg_start.h"

#include <librsvg/rsvg.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace lk {

namespace {

// One small picture parsed, measured and drawn as the game's own are (from memory, beside a folder).
void startLibrsvg() {
  static const char kPicture[] =
      "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'><rect width='4' height='4'/></svg>";
  // No destroy function is passed because the bytes are static and must not be freed.
  GInputStream* in = g_memory_input_stream_new_from_data(kPicture, std::strlen(kPicture), nullptr);
  GFile* base = g_file_new_for_path("/");
  RsvgHandle* svg = rsvg_handle_new_from_stream_sync(in, base, RSVG_HANDLE_FLAGS_NONE, nullptr, nullptr);
  g_object_unref(base);
  g_object_unref(in);
  // A failed parse only cuts the warm-up short; the caller still clears running_, so waiters are
  // released.
  if (!svg) return;
  double w = 0, h = 0;
  rsvg_handle_get_intrinsic_size_in_pixels(svg, &w, &h);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4);
  cairo_t* cr = cairo_create(surface);
  RsvgRectangle viewport{0, 0, 4, 4};
  rsvg_handle_render_document(svg, cr, &viewport, nullptr);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  g_object_unref(svg);
}

class SvgStart {
 public:
  ~SvgStart() { end(); }
  void start() {
    std::lock_guard lock(mutex_);
    // Still joinable after its work is done, so a repeated start does nothing until end() has run.
    if (thread_.joinable()) return;
    // Set before the thread exists, so an await() following start() cannot slip past it.
    running_ = true;
    thread_ = std::thread([this] {
      startLibrsvg();
      std::lock_guard lock(mutex_);
      // Changed under the mutex, or a waiter between its check and its sleep could miss the
      // notify.
      running_ = false;
      done_.notify_all();
    });
  }
  void await() {
    if (!running_.load(std::memory_order_acquire)) return;
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return !running_; });
  }
  void end() {
    std::thread ending;
    {
      std::lock_guard lock(mutex_);
      ending = std::move(thread_);
    }
    // Joined with the mutex released, since the thread needs it to finish; a second call finds
    // nothing to join.
    if (ending.joinable()) ending.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  std::atomic<bool> running_{false};
  std::thread thread_;
};

// The process's one start: librsvg's state is the process's too.
SvgStart& svgStart() {
  static SvgStart start;
  return start;
}

}  // namespace

SvgLoading startLoadingSvg() {
  svgStart().start();
  return {};
}

SvgLoading::~SvgLoading() { svgStart().end(); }

void awaitSvgStart() { svgStart().await(); }

}  // namespace lk
