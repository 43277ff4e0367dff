#include "raster_budget.h"

#include "raster_picture.h"

#include <set>

namespace lk {

void RasterBudget::setLimit(size_t bytes) {
  limit_ = bytes;
  evict();
  keepPages();
}

void RasterBudget::keepPages() {
  // Rasters being made (those reserved among them) are made on the pages kept, not beside them.
  pages_->setKeep(limit_ > bytes_ ? limit_ - bytes_ : 0);
}

void RasterBudget::makeRoom(size_t bytes) { evict(bytes); }

void RasterBudget::added(RasterPicture* owner, Key key, size_t bytes) {
  lru_.push_front({owner, key, bytes, frame_});
  index_[{owner, key}] = lru_.begin();
  bytes_ += bytes;
  reserved_ -= std::min(reserved_, bytes);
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
  keepPages();
}

void RasterBudget::reserve(size_t bytes) {
  reserved_ = bytes;
  evict();
}

void RasterBudget::endFrame() {
  // A picture drawn in this frame keeps only the rasters of the scales it was drawn at: those of an
  // old stage size or of a finished tween are of no more use.
  std::set<RasterPicture*> drawn;
  for (const Entry& e : lru_)
    if (e.frame == frame_) drawn.insert(e.owner);
  for (auto it = lru_.begin(); it != lru_.end();) {
    auto next = std::next(it);
    if (it->frame != frame_ && drawn.count(it->owner)) {
      Entry victim = *it;
      lru_.erase(it);
      index_.erase({victim.owner, victim.key});
      bytes_ -= victim.bytes;
      keepPages();  // room for its pages, freed now
      victim.owner->evictRaster(victim.key);
    }
    it = next;
  }
  keepPages();
  ++frame_;
}

size_t RasterBudget::bytesUsedSince(uint64_t frame) const {
  size_t n = 0;
  for (const Entry& e : lru_) {
    if (e.frame < frame) break;  // most recently used first
    n += e.bytes;
  }
  return n;
}

void RasterBudget::evict(size_t making) {
  while (bytes_ + reserved_ + making > limit_ && !lru_.empty()) {
    Entry victim = lru_.back();
    if (victim.frame == frame_) return;  // everything older is gone; the rest is on screen now
    lru_.pop_back();
    index_.erase({victim.owner, victim.key});
    bytes_ -= victim.bytes;
    keepPages();  // room for its pages, freed now
    victim.owner->evictRaster(victim.key);
  }
}

}  // namespace lk
