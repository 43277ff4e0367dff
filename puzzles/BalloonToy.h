// The balloon in its close-up "f21": the pin pops it (the play screen's drop rule plays it from "a2");
// popped it rests at "a3" without its skin `az`, and leaf 4 comes out of it (`as1`, a LeafReveal).
#pragma once

#include "class_registry.h"

class BalloonToy : public lk::Clip {
 public:
  static void describe(lk::ClassSpec<BalloonToy>& c);
  static constexpr int kUnlockFrame = 10;

 private:
  void whole();
  void popStarts();
  void popEnds();
  void popped();
};

// Leaf 4 falling out of the popped balloon (frames 2-16, input locked), then takeable at "a3".
class LeafReveal : public lk::Clip {
 public:
  static void describe(lk::ClassSpec<LeafReveal>& c);
  static constexpr int kUnlockFrame = 16;

 private:
  void rest();
  void comesOut();
  void outEnds();
  void out();
};
