#include "band_pool.h"

#include <algorithm>

namespace lk {

BandPool::BandPool(int threads) {
  for (int i = 0; i < std::max(0, threads); ++i) threads_.emplace_back([this, i] { work(i); });
}

BandPool::~BandPool() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
  for (auto& t : threads_) t.join();
}

void BandPool::run(int bands, const std::function<void(int band)>& job) {
  if (bands <= 0) return;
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
    seen = round_;
    if (index >= bands_) continue;  // this round needs fewer threads
    const auto* job = job_;
    lock.unlock();
    (*job)(index + 1);
    lock.lock();
    if (--busy_ == 0) done_.notify_all();
  }
}

}  // namespace lk
