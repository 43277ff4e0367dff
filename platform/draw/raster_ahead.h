// SVG rasters made ahead on a worker thread: the pictures of the views one step away are ready
// before the player steps there, so the frame that shows them only copies pixels.
//
// The worker reads each file into a parsed picture of its own (a parsed SVG may not be shared between
// threads) and draws into a surface of its own; finished rasters are handed to their pictures on the
// drawing thread only, when a picture next looks for a raster.
//
// The rasters the next frame shows (the start's first screen, asked for while the game prepares and
// its root starts) come first and are drawn on a few threads at once, which end with them.
#pragma once

#include <cairo.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "raster_budget.h"
#include "svg_raster.h"

namespace lk {

class RasterPicture;

class RasterAhead {
 public:
  struct Job {
    std::weak_ptr<RasterPicture> picture;
    const RasterPicture* owner = nullptr;  // identifies the job; never dereferenced off the drawing thread
    std::string path;
    double width = 0, height = 0;  // design units
    RasterBudget::Key key;         // scale keys (1/1000)
    int pixelWidth = 0, pixelHeight = 0;
    PatternGrain grain;
    std::shared_ptr<PagePool> pages;  // the pictures' budget's
    bool replays = false;             // drawn in bands from one recording (see replaysInBands)
  };

  RasterAhead();
  ~RasterAhead();
  RasterAhead(const RasterAhead&) = delete;
  RasterAhead& operator=(const RasterAhead&) = delete;

  // The work to do, most urgent first; jobs of the last list not yet started are dropped, and so
  // are its finished rasters that no picture took.
  void replace(std::vector<Job> jobs);
  // The rasters the next frame shows, most urgent first: made before any of those replace() lists,
  // large ones in bands, small ones side by side, on kBands threads that end once they are made;
  // never dropped by replace(). They are drawn as the drawing thread would draw them while it waits.
  void first(std::vector<Job> jobs);
  // Hands every finished raster to its picture (on the drawing thread). Cheap when there is none.
  void deliver();
  // Before the drawing thread draws a raster itself: true when the worker has it (waiting for it if
  // the worker is drawing it now, and taking the drawing's steps still to come on the band threads;
  // deliver() then hands it over); a queued job for it is dropped.
  bool claim(const RasterPicture* owner, RasterBudget::Key key);
  // Until the worker has nothing left to do (for benchmarks and tests), then delivers.
  void waitIdle();
  // Rasters made by the worker so far.
  size_t made() const;
  // The bytes of the rasters first() asked for that no picture has taken yet.
  size_t firstBytes() const;

  // The same drawing the pictures do on the drawing thread: `svg` (read from `path`) at the key's
  // scale, its rows shared among `bands` threads of `pool`.
  static cairo_surface_t* draw(RsvgHandle* svg, const std::string& path, double width, double height,
                               RasterBudget::Key key, int pw, int ph, PatternGrain grain, int bands = 1,
                               BandPool* pool = nullptr, const std::shared_ptr<PagePool>& pages = nullptr,
                               bool replays = false);
  static constexpr int kBands = 4;
  // A raster the frame waits for is shared among kBands threads from this many pixels on.
  static constexpr long long kBandedPixels = 512 * 512;
  // The threads a raster the drawing thread waits for is shared among, made when first asked for.
  // For the drawing thread only.
  BandPool& bands();

 private:
  std::unique_ptr<BandPool> bands_;
  struct Done {
    Job job;
    cairo_surface_t* surface;
    bool first;  // asked for by first()
  };
  void run();
  // The jobs first() asked for, on threads that end with them; the lock held on entry and return.
  void drawFirst(std::unique_lock<std::mutex>& lock);
  // A job taken from its queue (first() or replace()'s), drawn without the lock, then handed over
  // with it.
  void drawTaken(std::unique_lock<std::mutex>& lock, Job job, bool first, int bands, BandPool* pool);
  static bool large(const Job& job);
  static size_t bytesOf(const Job& job);
  mutable std::mutex mutex_;
  std::condition_variable wake_, finished_;
  std::deque<Job> queue_, first_;
  std::vector<Done> done_;
  std::vector<Job> drawing_;  // taken from a queue and not finished
  struct Helping {  // a large one of those, drawn in steps others may take
    const RasterPicture* owner;
    RasterBudget::Key key;
    std::shared_ptr<StepQueue> queue;
  };
  std::vector<Helping> helping_;
  size_t firstBytes_ = 0;
  bool quit_ = false;
  size_t made_ = 0;
  std::thread worker_;
};

}  // namespace lk
