#include "raster_ahead.h"

#include <librsvg/rsvg.h>

#include "raster_picture.h"

namespace lk {

RasterAhead::RasterAhead() : worker_([this] { run(); }) {}

RasterAhead::~RasterAhead() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
    queue_.clear();
  }
  wake_.notify_all();
  worker_.join();
  for (Done& d : done_) cairo_surface_destroy(d.surface);
}

cairo_surface_t* RasterAhead::draw(RsvgHandle* svg, const std::string& path, double width, double height,
                                   RasterBudget::Key key, int pw, int ph, PatternGrain grain, int bands,
                                   BandPool* pool, const std::shared_ptr<PagePool>& pages, bool replays) {
  return drawSvgRaster(svg, path, width, height, key.first / 1000.0, key.second / 1000.0, pw, ph, grain, bands,
                       pool, pages, replays);
}

BandPool& RasterAhead::bands() {
  if (!bands_) bands_ = std::make_unique<BandPool>(kBands - 1);
  return *bands_;
}

void RasterAhead::replace(std::vector<Job> jobs) {
  std::vector<Done> stale;
  {
    std::lock_guard lock(mutex_);
    queue_.assign(jobs.begin(), jobs.end());
    stale.swap(done_);
  }
  for (Done& d : stale) cairo_surface_destroy(d.surface);
  wake_.notify_all();
}

void RasterAhead::deliver() {
  std::vector<Done> ready;
  {
    std::lock_guard lock(mutex_);
    if (done_.empty()) return;
    ready.swap(done_);
  }
  for (Done& d : ready) {
    if (auto pic = d.job.picture.lock())
      pic->adoptRaster(d.job.key, d.surface);
    else
      cairo_surface_destroy(d.surface);
  }
}

bool RasterAhead::claim(const RasterPicture* owner, RasterBudget::Key key) {
  std::unique_lock lock(mutex_);
  auto same = [&](const Job& j) { return j.owner == owner && j.key == key; };
  std::erase_if(queue_, same);
  finished_.wait(lock, [&] { return !(busy_ && same(current_)); });
  for (const Done& d : done_)
    if (same(d.job)) return true;
  return false;
}

void RasterAhead::waitIdle() {
  {
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [&] { return queue_.empty() && !busy_; });
  }
  deliver();
}

size_t RasterAhead::made() const {
  std::lock_guard lock(mutex_);
  return made_;
}

void RasterAhead::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return quit_ || !queue_.empty(); });
    if (quit_) return;
    current_ = std::move(queue_.front());
    queue_.pop_front();
    busy_ = true;
    Job job = current_;
    lock.unlock();
    cairo_surface_t* s = nullptr;
    std::string why;
    if (RsvgHandle* svg = openSvgFile(job.path, &why)) {
      s = draw(svg, job.path, job.width, job.height, job.key, job.pixelWidth, job.pixelHeight, job.grain, 1, nullptr,
               job.pages);
      g_object_unref(svg);
    }
    lock.lock();
    busy_ = false;
    current_ = {};
    if (s) {
      ++made_;
      done_.push_back({std::move(job), s});
    }
    finished_.notify_all();
  }
}

}  // namespace lk
