// The memory the pictures' rasters may take together: a byte limit with least-recently-used eviction.
// Rasters drawn in the current frame are never evicted, so a frame that needs more than the limit is
// still drawn whole (and the limit is exceeded only by what that one frame shows).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <utility>

#include "page_pool.h"

namespace lk {

class RasterPicture;

class RasterBudget {
 public:
  using Key = std::pair<long long, long long>;
  explicit RasterBudget(size_t limitBytes = kDefaultLimit)
      : limit_(limitBytes), pages_(std::make_shared<PagePool>(limitBytes)) {}
  RasterBudget(const RasterBudget&) = delete;
  RasterBudget& operator=(const RasterBudget&) = delete;

  // Enough for the pictures of a view and its neighbours at 1920 x 1080.
  static constexpr size_t kDefaultLimit = size_t(64) << 20;
  // For a screen of width x height pixels: the pictures of a view and its neighbours, about six
  // full screens, never more than the default nor less than a small screen's few views need.
  static size_t limitForScreen(double width, double height) {
    constexpr size_t kScreens = 6, kLeast = size_t(16) << 20;
    double bytes = kScreens * 4.0 * (width > 0 ? width : 0) * (height > 0 ? height : 0);
    return bytes >= double(kDefaultLimit) ? kDefaultLimit : std::max(kLeast, static_cast<size_t>(bytes));
  }

  void setLimit(size_t bytes);
  size_t limit() const { return limit_; }
  size_t bytes() const { return bytes_; }
  size_t peakBytes() const { return peak_; }
  size_t count() const { return lru_.size(); }
  // The pages of rasters freed, for the next rasters made: together with the rasters kept they stay
  // within the limit from one frame to the next.
  const std::shared_ptr<PagePool>& pages() const { return pages_; }

  // Before a raster of `bytes` is made on the drawing thread: the least recently used rasters not
  // drawn in this frame are evicted until it fits, so that it is made on their pages.
  void makeRoom(size_t bytes);
  // Called by the pictures: a raster made (may evict others), used, or dropped by its picture.
  void added(RasterPicture* owner, Key key, size_t bytes);
  void used(RasterPicture* owner, Key key);
  void removed(RasterPicture* owner, Key key);
  // The rasters being made ahead (those not yet added): room is made for them now, so that they
  // and the rasters kept stay within the limit together; they are made on the pages so freed. Each
  // one added takes its share; a new reservation replaces the last.
  void reserve(size_t bytes);
  size_t reserved() const { return reserved_; }
  // The frame is presented: what it drew may now be evicted, and the pictures it drew drop the
  // rasters of the scales it did not draw them at.
  void endFrame();
  // The frame being drawn (frames are counted by endFrame), and the bytes of the rasters used since
  // a frame.
  uint64_t frame() const { return frame_; }
  size_t bytesUsedSince(uint64_t frame) const;

 private:
  struct Entry {
    RasterPicture* owner;
    Key key;
    size_t bytes;
    uint64_t frame;  // last frame that used it
  };
  void evict(size_t making = 0);
  void keepPages();
  size_t limit_;
  std::shared_ptr<PagePool> pages_;
  size_t bytes_ = 0, peak_ = 0, reserved_ = 0;
  uint64_t frame_ = 0;
  std::list<Entry> lru_;  // most recently used first
  std::map<std::pair<RasterPicture*, Key>, std::list<Entry>::iterator> index_;
};

}  // namespace lk
