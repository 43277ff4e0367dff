// The way out. ExitLock is the keyhole of the front door in "f43" (the play screen's `door`, drop area
// `hit`): the play screen plays it from "a2" when the main key is dropped on it; the key turns with the
// "key" sound and the play screen returns to the hall. ExitDoor is the front door in "main", in a plain
// holder: once the key has turned it plays its long opening every time the hall is shown, hides the
// right arrow from frame 24 and ends the game at its last frame. Neither locks input.
#pragma once

#include "class_registry.h"

class ExitLock : public lk::Clip {
 public:
  static void describe(lk::ClassSpec<ExitLock>& c);
  static constexpr int kKeyFrame = 8;
  static constexpr int kLastFrame = 17;

 private:
  void rest();
  void keyTurns();
  void turned();
};

class ExitDoor : public lk::Clip {
 public:
  static void describe(lk::ClassSpec<ExitDoor>& c);
  static constexpr int kArrowGoes = 24;
  static constexpr int kLastFrame = 119;

 private:
  void init();
  void arrowGoes();
  void opened();
};
