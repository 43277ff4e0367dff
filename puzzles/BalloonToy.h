// The balloon in its close-up "f21": the pin pops it (the play screen's drop rule plays it from "a2");
// popped it rests at "a3" without its skin `az`, and leaf 4 comes out of it (`as1`, a LeafReveal).
#pragma once

#include "class_registry.h"
#include "scene/LockedAnimation.h"

class BalloonToy : public LockedAnimation<BalloonToy> {
 public:
  static void describe(lk::ClassSpec<BalloonToy>& c);
  static constexpr LockedRun kRuns[] = {{"a2", "a3"}};  // the pop

 private:
  void whole();
  void popped();
};

// Leaf 4 falling out of the popped balloon (input locked from "a2"), then takeable at "a3".
class LeafReveal : public LockedAnimation<LeafReveal> {
 public:
  static void describe(lk::ClassSpec<LeafReveal>& c);
  static constexpr LockedRun kRuns[] = {{"a2", "a3"}};  // the leaf comes out

 private:
  void rest();
  void comesOut();
  void out();
};
