#include "page_pool.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

namespace lk {

namespace {

void unmapAll(const std::multimap<size_t, void*>& blocks) {
  for (const auto& [bytes, at] : blocks) munmap(at, bytes);
}

}  // namespace

PagePool::~PagePool() { unmapAll(free_); }

size_t PagePool::pageBytes() {
  static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return page;
}

size_t PagePool::roundUp(size_t bytes) {
  size_t page = pageBytes();
  return (bytes + page - 1) / page * page;
}

void* PagePool::take(size_t bytes, bool prefault, bool clear) {
  if (bytes == 0) return nullptr;
  size_t need = roundUp(bytes);
  void* at = nullptr;
  size_t held = 0;  // the bytes of `at` that were kept (the rest is fresh, already clear)
  {
    std::lock_guard lock(mutex_);
    auto fit = free_.lower_bound(need);
    if (fit != free_.end()) {
      auto [size, block] = *fit;
      free_.erase(fit);
      kept_ -= size;
      // The rest of a larger block stays kept, as a block of its own.
      if (size > need) {
        free_.emplace(size - need, static_cast<char*>(block) + need);
        kept_ += size - need;
      }
      at = block;
      held = need;
      ++reused_;
    } else if (!free_.empty() && free_.rbegin()->first >= need / 2) {
      // Rasters of a screen differ by a few rows or columns: the largest block kept, grown by fresh
      // pages at its end, still saves most of the faults.
      auto largest = std::prev(free_.end());
      auto [size, block] = *largest;
      void* grown = mremap(block, size, need, MREMAP_MAYMOVE);
      if (grown != MAP_FAILED) {
        free_.erase(largest);
        kept_ -= size;
        at = grown;
        held = size;
        ++reused_;
      }
    }
  }
  if (at) {
    if (clear) std::memset(at, 0, held);
    if (prefault && held < need) madvise(static_cast<char*>(at) + held, need - held, MADV_POPULATE_WRITE);
    return at;
  }
  // Fresh anonymous pages are already clear.
  int flags = MAP_PRIVATE | MAP_ANONYMOUS | (prefault ? MAP_POPULATE : 0);
  at = mmap(nullptr, need, PROT_READ | PROT_WRITE, flags, -1, 0);
  if (at == MAP_FAILED) return nullptr;
  std::lock_guard lock(mutex_);
  ++mapped_;
  return at;
}

void PagePool::give(void* at, size_t bytes) {
  if (!at) return;
  size_t size = roundUp(bytes);
  {
    std::lock_guard lock(mutex_);
    if (kept_ + size <= keep_) {
      free_.emplace(size, at);
      kept_ += size;
      return;
    }
  }
  munmap(at, size);
}

void PagePool::setKeep(size_t bytes) {
  std::multimap<size_t, void*> out;
  {
    std::lock_guard lock(mutex_);
    keep_ = bytes;
    trimLocked(bytes, out);
  }
  unmapAll(out);
}

void PagePool::trimLocked(size_t keep, std::multimap<size_t, void*>& out) {
  // The smallest blocks go first: the large ones are those a raster of a screen can be made on, and
  // the small ones are mostly the rests of blocks split for smaller rasters.
  while (kept_ > keep && !free_.empty()) {
    auto smallest = free_.begin();
    kept_ -= smallest->first;
    out.insert(*smallest);
    free_.erase(smallest);
  }
}

size_t PagePool::kept() const {
  std::lock_guard lock(mutex_);
  return kept_;
}

size_t PagePool::reused() const {
  std::lock_guard lock(mutex_);
  return reused_;
}

size_t PagePool::mapped() const {
  std::lock_guard lock(mutex_);
  return mapped_;
}

}  // namespace lk
