#include "raster_budget.h"

#include "raster_picture.h"

namespace lk {

void RasterBudget::setLimit(size_t bytes) {
  limit_ = bytes;
  evict();
}

void RasterBudget::added(RasterPicture* owner, Key key, size_t bytes) {
  lru_.push_front({owner, key, bytes, frame_});
  index_[{owner, key}] = lru_.begin();
  bytes_ += bytes;
  evict();
  if (bytes_ > peak_) peak_ = bytes_;
}

void RasterBudget::used(RasterPicture* owner, Key key) {
  auto it = index_.find({owner, key});
  if (it == index_.end()) return;
  it->second->frame = frame_;
  lru_.splice(lru_.begin(), lru_, it->second);
}

void RasterBudget::removed(RasterPicture* owner, Key key) {
  auto it = index_.find({owner, key});
  if (it == index_.end()) return;
  bytes_ -= it->second->bytes;
  lru_.erase(it->second);
  index_.erase(it);
}

void RasterBudget::evict() {
  while (bytes_ > limit_ && !lru_.empty()) {
    Entry victim = lru_.back();
    if (victim.frame == frame_) return;  // everything older is gone; the rest is on screen now
    lru_.pop_back();
    index_.erase({victim.owner, victim.key});
    bytes_ -= victim.bytes;
    victim.owner->evictRaster(victim.key);
  }
}

}  // namespace lk
