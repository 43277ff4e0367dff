// One place on a board for one item of a set (papers, leaves, icons, symbols). Its child, the picture of
// the arriving item, is named by the item key; the placement flag it reads is the one its icon's line in
// house/drops.house gives.
// Frame 1 is the empty place, "a2" (frame 2) on the item arriving, "a3" the item in place. The play
// screen plays it from frame 2 once the flag is set; shown again it rests filled.
#pragma once

#include "class_registry.h"
#include "scene/LockedAnimation.h"

class ItemSlot : public LockedAnimation<ItemSlot> {
 public:
  static void describe(lk::ClassSpec<ItemSlot>& c);
  static constexpr LockedRun kRuns[] = {{"a2", "a3"}};  // the item arriving

 private:
  void init();
  const bool* flag() const;
};
