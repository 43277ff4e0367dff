/*
 * Jobs wait in two queues, move to drawing_ while a thread works on them, and end in done_ as
 * finished surfaces that deliver() hands to their pictures. One mutex guards the queues, drawing_,
 * done_, helping_ and the byte count, and it is released while pixels are made. The worker sleeps
 * on wake_ until there is a job or it must quit; claim() and waitIdle() sleep on finished_ until a
 * drawing ends. A thread about to draw a raster itself calls claim() first and, if that returns
 * true, deliver() to receive the surface.
 */
#include "raster_ahead.h"

#include <librsvg/rsvg.h>

#include <algorithm>

#include "raster_picture.h"

namespace lk {

// worker_ is the last member declared, so all the state run() uses exists before the thread
// starts.
RasterAhead::RasterAhead() : worker_([this] { run(); }) {}

RasterAhead::~RasterAhead() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
    queue_.clear();
    first_.clear();
  }
  wake_.notify_all();
  // The worker needs the mutex to finish a drawing under way, so it is joined unlocked; that
  // drawing may still add to done_, which is why the surfaces are destroyed only afterwards.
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

bool RasterAhead::large(const Job& job) {
  // Widened before multiplying so that big sides can't overflow int; 512 x 512 already counts as
  // large.
  return static_cast<long long>(job.pixelWidth) * job.pixelHeight >= kBandedPixels;
}

size_t RasterAhead::bytesOf(const Job& job) {
  return static_cast<size_t>(cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, job.pixelWidth)) * job.pixelHeight;
}

void RasterAhead::replace(std::vector<Job> jobs) {
  std::vector<Done> stale;
  {
    std::lock_guard lock(mutex_);
    // A job already in drawing_ is untouched by this and still ends in done_.
    queue_.assign(jobs.begin(), jobs.end());
    // The first frame's rasters wait for it; the others of the last list are of no more use.
    auto kept = std::stable_partition(done_.begin(), done_.end(), [](const Done& d) { return d.first; });
    stale.assign(std::make_move_iterator(kept), std::make_move_iterator(done_.end()));
    done_.erase(kept, done_.end());
  }
  for (Done& d : stale) cairo_surface_destroy(d.surface);
  wake_.notify_all();
}

void RasterAhead::first(std::vector<Job> jobs) {
  {
    std::lock_guard lock(mutex_);
    for (Job& j : jobs) {
      // Counted once here and taken off once: on delivery, when claim() drops the job, or when its
      // drawing fails.
      firstBytes_ += bytesOf(j);
      first_.push_back(std::move(j));
    }
  }
  wake_.notify_all();
}

size_t RasterAhead::firstBytes() const {
  std::lock_guard lock(mutex_);
  return firstBytes_;
}

void RasterAhead::deliver() {
  std::vector<Done> ready;
  {
    std::lock_guard lock(mutex_);
    if (done_.empty()) return;
    // Swapped out so that pictures adopt their rasters, and perhaps evict others, without holding
    // up the worker.
    ready.swap(done_);
    for (const Done& d : ready)
      if (d.first) firstBytes_ -= std::min(firstBytes_, bytesOf(d.job));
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
  for (auto it = first_.begin(); it != first_.end();)
    if (same(*it)) {
      firstBytes_ -= std::min(firstBytes_, bytesOf(*it));
      it = first_.erase(it);
    } else {
      ++it;
    }
  // Being drawn: the drawing's steps still to come are shared with this thread's band threads.
  for (const Helping& h : helping_)
    if (h.owner == owner && h.key == key) {
      // A copy of the pointer keeps the queue alive, since drawTaken() may erase the entry once
      // the lock is released. That also invalidates the loop's iterator, hence the break.
      std::shared_ptr<StepQueue> help = h.queue;
      lock.unlock();
      help->run(&bands());
      lock.lock();
      break;
    }
  // drawTaken() updates drawing_ and done_ under one lock, so after this wait a raster missing
  // from done_ was dropped, failed or never asked for, and the caller draws it.
  finished_.wait(lock, [&] { return std::none_of(drawing_.begin(), drawing_.end(), same); });
  for (const Done& d : done_)
    if (same(d.job)) return true;
  return false;
}

void RasterAhead::waitIdle() {
  {
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [&] { return queue_.empty() && first_.empty() && drawing_.empty(); });
  }
  deliver();
}

size_t RasterAhead::made() const {
  std::lock_guard lock(mutex_);
  return made_;
}

void RasterAhead::drawTaken(std::unique_lock<std::mutex>& lock, Job job, bool first, int bands, BandPool* pool) {
  // The lock has been held since the job left its queue, so claim() can't find it in neither
  // place.
  drawing_.push_back(job);
  // A large one drawn here alone is drawn in steps that a frame claiming it may help with.
  std::shared_ptr<StepQueue> help;
  if (!pool && large(job)) {
    help = std::make_shared<StepQueue>();
    helping_.push_back({job.owner, job.key, help});
  }
  lock.unlock();
  cairo_surface_t* s = nullptr;
  std::string why;
  if (RsvgHandle* svg = openSvgFile(job.path, &why)) {
    if (help) {
      s = newSvgRaster(job.pixelWidth, job.pixelHeight, job.key.first / 1000.0, job.key.second / 1000.0, job.grain, 1,
                       nullptr, job.pages);
      if (s) {
        // The same steps as one drawing of it: the picture whole, then (drawn on whole tiles) its
        // resampling in bands, which come out the same on any thread.
        SvgRasterSteps steps(s, svg, true, job.path, job.width, job.height, job.key.first / 1000.0,
                             job.key.second / 1000.0, job.grain, 1, job.pages, false, true);
        // second() is called only after the steps of first() have run, so helpers find resampling
        // bands only once the picture they read is whole.
        help->post([&steps, &help] {
          for (auto& step : steps.first()) step();
          for (auto& step : steps.second()) help->post(std::move(step));
        });
        help->run(nullptr);
      }
    } else {
      s = draw(svg, job.path, job.width, job.height, job.key, job.pixelWidth, job.pixelHeight, job.grain, bands, pool,
               job.pages, bands > 1 && job.replays);
    }
    g_object_unref(svg);
  }
  lock.lock();
  // Searched for afresh, since other threads may have changed drawing_ while the lock was
  // released.
  auto at = std::find_if(drawing_.begin(), drawing_.end(),
                         [&](const Job& j) { return j.owner == job.owner && j.key == job.key; });
  if (at != drawing_.end()) drawing_.erase(at);
  std::erase_if(helping_, [&](const Helping& h) { return h.queue == help; });
  if (s) {
    ++made_;
    done_.push_back({std::move(job), s, first});
  } else if (first) {
    // A failed raster never reaches deliver(), so its bytes are given back here.
    firstBytes_ -= std::min(firstBytes_, bytesOf(job));
  }
  finished_.notify_all();
}

void RasterAhead::drawFirst(std::unique_lock<std::mutex>& lock) {
  lock.unlock();
  {
    BandPool pool(kBands - 1);  // for these rasters only
    lock.lock();
    while (!quit_ && !first_.empty()) {
      // Order is kept: for small, small, large, small, the first two are drawn side by side, then
      // the large one in bands, then the last.
      if (large(first_.front())) {
        Job job = std::move(first_.front());
        first_.pop_front();
        drawTaken(lock, std::move(job), true, kBands, &pool);
        continue;
      }
      // The small ones at the front, each drawn whole by one of the threads as they come free.
      lock.unlock();
      pool.run(kBands, [&](int) {
        std::unique_lock mine(mutex_);
        while (!quit_ && !first_.empty() && !large(first_.front())) {
          Job job = std::move(first_.front());
          first_.pop_front();
          drawTaken(mine, std::move(job), true, 1, nullptr);
        }
      });
      lock.lock();
    }
    lock.unlock();
  }  // the pool's threads end with what they were made for
  lock.lock();
}

void RasterAhead::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return quit_ || !queue_.empty() || !first_.empty(); });
    if (quit_) return;
    // Checked again after each ordinary job, so a first-frame raster waits for at most one of
    // those.
    if (!first_.empty()) {
      drawFirst(lock);
      continue;
    }
    Job job = std::move(queue_.front());
    queue_.pop_front();
    drawTaken(lock, std::move(job), false, 1, nullptr);
  }
}

}  // namespace lk
