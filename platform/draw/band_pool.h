// A few threads that share one job by bands: run(n, job) calls job(0) .. job(n - 1), the first on the
// calling thread and the others on the pool's threads, and returns when all are done.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace lk {

class BandPool {
 public:
  explicit BandPool(int threads);  // besides the caller's
  ~BandPool();
  BandPool(const BandPool&) = delete;
  BandPool& operator=(const BandPool&) = delete;

  // Bands beyond the threads there are run on the calling thread, after its own.
  void run(int bands, const std::function<void(int band)>& job);
  int threads() const { return static_cast<int>(threads_.size()); }

 private:
  void work(int index);
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  const std::function<void(int)>* job_ = nullptr;
  int bands_ = 0;
  unsigned round_ = 0;  // counts the jobs handed out, so that a thread takes each one once
  int busy_ = 0;
  bool quit_ = false;
  std::vector<std::thread> threads_;
};

// Steps run once each on the threads of a pool and the calling one, taken as threads come free, in the
// order posted: a step may post more (the work that waited for it), at the back or, for what a frame
// waits on most, at the front. run() returns once every step posted before or meanwhile is done.
class StepQueue {
 public:
  void post(std::function<void()> step);
  void postFirst(std::vector<std::function<void()>> steps);  // before those waiting, in this order
  // Without a pool, on the calling thread alone; with a second, on its threads too.
  void run(BandPool* pool, BandPool* more = nullptr);

 private:
  void work();
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> ready_;
  int running_ = 0;
};

}  // namespace lk
