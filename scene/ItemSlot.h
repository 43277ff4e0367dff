// One place on a board for one item of a set (papers, leaves, icons, symbols). Its child, the picture of
// the arriving item, is named by the item key, which names the placement flag it reads (`<key>_hit`).
// Frame 1 is the empty place, frames 2 to 11 the item arriving, 11 ("a3") the item in place. The play
// screen plays it from frame 2 once the flag is set; shown again it rests filled.
#pragma once

#include "class_registry.h"

class ItemSlot : public lk::Clip {
 public:
  static void describe(lk::ClassSpec<ItemSlot>& c);
  static constexpr int kUnlockFrame = 10;

 private:
  void init();
  void placing();
  void placed();
  void filled();
  const bool* flag() const;
};
