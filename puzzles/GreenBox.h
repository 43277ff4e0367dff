// The green gift box in its close-up "f39": the first time it turns to face the player (frames 1-9,
// input locked 2-8) and rests at "a2", where the knife may cut its string (the drop rule plays it from
// "a5"); open at "a3" with the diamond `diomand` to take.
#pragma once

#include "class_registry.h"

class GreenBox : public lk::Clip {
 public:
  static void describe(lk::ClassSpec<GreenBox>& c);
  static constexpr int kTurnLock = 2, kTurnUnlock = 8, kCutUnlock = 40;

 private:
  void shown();
  void turnStarts();
  void unlock();
  void facing();
  void cutStarts();
  void open();
};
