// The flower pot's soil in "f17": the dropped stick digs it away (`a`, the soil, goes) and uncovers
// leaf2, which is then picked up like any item. `hit` is where the stick must be dropped. Frame 1 is the
// untouched soil, "a2" (frame 2) the digging starts, "a3" (frame 33) the dug still.
// StickPlaceMirror is its room copy: the same frames and children, no input, no animation.
#pragma once

#include "class_registry.h"
#include "scene/LockedAnimation.h"

class StickPlace : public LockedAnimation<StickPlace> {
 public:
  static void describe(lk::ClassSpec<StickPlace>& c);
  static constexpr LockedRun kRuns[] = {{"a2", "a3"}};  // the digging

 private:
  void init();
  void open();
};

class StickPlaceMirror : public lk::Clip {
 public:
  static void describe(lk::ClassSpec<StickPlaceMirror>& c);

 private:
  void init();
  void open();
};
