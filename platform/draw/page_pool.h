// Pages for the rasters that are kept, handed on from a raster freed to the next one made. Mapping
// fresh pages for every raster, faulting them in one at a time and unmapping them again (which
// stops every thread of the process to flush its TLB) took a third of a view's first frame; pages
// kept are only cleared. The pool keeps at most `keep` bytes: its owner sizes that from the raster
// budget, so that rasters and kept pages together stay within it.
//
// Safe to use from any thread: rasters are made on the worker and on the band threads too.
#pragma once

#include <cstddef>
#include <map>
#include <mutex>

namespace lk {

class PagePool {
 public:
  explicit PagePool(size_t keepBytes = 0) : keep_(keepBytes) {}
  ~PagePool();
  PagePool(const PagePool&) = delete;
  PagePool& operator=(const PagePool&) = delete;

  // `bytes` (rounded up to whole pages) of writable memory, or nullptr when there is none: clear
  // unless `clear` is false (the caller then writes every byte itself). Kept pages are used first,
  // the smallest block that holds it, else the largest one if it holds at least half, grown by fresh
  // pages; fresh ones are mapped with every page writable at once when `prefault`.
  void* take(size_t bytes, bool prefault, bool clear = true);
  // Memory from take(), of the size asked for, handed back: kept while there is room.
  void give(void* at, size_t bytes);
  // How much may be kept from now on; the rest is handed back to the system.
  void setKeep(size_t bytes);
  size_t kept() const;
  // Takes served by kept pages, and by fresh ones.
  size_t reused() const;
  size_t mapped() const;

  static size_t pageBytes();
  static size_t roundUp(size_t bytes);

 private:
  void trimLocked(size_t keep, std::multimap<size_t, void*>& out);
  mutable std::mutex mutex_;
  std::multimap<size_t, void*> free_;  // by size
  size_t keep_ = 0, kept_ = 0, reused_ = 0, mapped_ = 0;
};

}  // namespace lk
