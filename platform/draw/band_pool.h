// A few threads that share one job by bands: run(n, job) calls job(0) .. job(n - 1), the first on the
// calling thread and the others on the pool's threads, and returns when all are done.
#pragma once

#include <condition_variable>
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

}  // namespace lk
