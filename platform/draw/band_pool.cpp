/*
 * Shares a job out under one mutex: run() publishes it with a new round number, wakes the waiting
 * threads, does its own part and blocks until the busy count is back at zero. The step queue
 * builds on this by making each band a loop that takes steps until none can come any more. A pool
 * holds one job at a time, so run() must not be entered again on the same pool before it has
 * returned.
 */
#include "band_pool.h"

#include <algorithm>

namespace lk {

BandPool::BandPool(int threads) {
  for (int i = 0; i < std::max(0, threads); ++i) threads_.emplace_back([this, i] { work(i); });
}

BandPool::~BandPool() {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock, so that a thread between testing its condition and going to sleep cannot
    // miss the wake-up.
    quit_ = true;
  }
  wake_.notify_all();
  for (auto& t : threads_) t.join();
}

void BandPool::run(int bands, const std::function<void(int band)>& job) {
  if (bands <= 0) return;
  // With 4 bands and 2 threads, shared is 2: the threads take bands 1 and 2, the caller band 0 and
  // then band 3.
  int shared = std::min(bands - 1, threads());
  if (shared > 0) {
    std::lock_guard lock(mutex_);
    job_ = &job;
    bands_ = shared;
    busy_ = shared;
    ++round_;
  }
  if (shared > 0) wake_.notify_all();
  job(0);
  for (int band = shared + 1; band < bands; ++band) job(band);
  if (shared > 0) {
    // The threads use the caller's job through a pointer, so it has to outlive the last of them.
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return busy_ == 0; });
    job_ = nullptr;
  }
}

void BandPool::work(int index) {
  unsigned seen = 0;
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return quit_ || round_ != seen; });
    if (quit_) return;
    // Noted before the test below, so that a thread left out of this round sleeps again instead of
    // spinning on it.
    seen = round_;
    if (index >= bands_) continue;  // this round needs fewer threads
    const auto* job = job_;
    lock.unlock();
    (*job)(index + 1);
    lock.lock();
    if (--busy_ == 0) done_.notify_all();
  }
}

void StepQueue::post(std::function<void()> step) {
  {
    std::lock_guard lock(mutex_);
    ready_.push_back(std::move(step));
  }
  changed_.notify_one();
}

void StepQueue::postFirst(std::vector<std::function<void()>> steps) {
  if (steps.empty()) return;
  {
    std::lock_guard lock(mutex_);
    ready_.insert(ready_.begin(), std::make_move_iterator(steps.begin()), std::make_move_iterator(steps.end()));
  }
  // Only the elements were moved from; the vector still has its size.
  if (steps.size() > 1)
    changed_.notify_all();
  else
    changed_.notify_one();
}

void StepQueue::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return !ready_.empty() || running_ == 0; });
    if (ready_.empty()) return;  // nothing waiting and nothing running that could post more
    std::function<void()> step = std::move(ready_.front());
    ready_.pop_front();
    // Counted before the lock is let go: otherwise another thread could find the queue empty and
    // nothing running, and leave while this step may still post.
    ++running_;
    lock.unlock();
    step();
    step = nullptr;  // what it held is let go of outside the lock
    lock.lock();
    if (--running_ == 0 && ready_.empty()) changed_.notify_all();
  }
}

void StepQueue::run(BandPool* pool, BandPool* more) {
  if (!pool) std::swap(pool, more);
  if (!pool) return work();
  // One of the first pool's threads calls on the second's.
  pool->run(pool->threads() + 1, [this, more](int band) {
    // With pools of 3 and 2 threads, bands 0, 2 and 3 work here and band 1 becomes three workers
    // in the second pool's run, six in all.
    if (band == 1 && more)
      more->run(more->threads() + 1, [this](int) { work(); });
    else
      work();
  });
}

}  // namespace lk
