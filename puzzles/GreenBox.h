// The green gift box in its close-up "f39": the first time it turns to face the player (from frame 1
// through "a4", input locked) and rests at "a2", where the knife may cut its string (the drop rule
// plays it from "a5"); open at "a3" with the diamond `diomand` to take.
#pragma once

#include "class_registry.h"
#include "scene/LockedAnimation.h"

class GreenBox : public LockedAnimation<GreenBox> {
 public:
  static void describe(lk::ClassSpec<GreenBox>& c);
  static constexpr LockedRun kRuns[] = {{"a4", "a2"},   // the first turn to face the player
                                        {"a5", "a3"}};  // the knife cuts the string

 private:
  void shown();
  void facing();
  void open();
};
