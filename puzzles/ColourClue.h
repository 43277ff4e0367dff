// The painting's sliding cover, in the living room and in its close-up: a tap slides it away once and
// shows the three colour bands of the colour lock's code, each with its shape.
//
// Frame 1 covered, from "a2" the cover slides away (input locked, "door" plays), "a3" uncovered.
#pragma once

#include "class_registry.h"
#include "scene/LockedAnimation.h"

class ColourClue : public LockedAnimation<ColourClue> {
 public:
  static void describe(lk::ClassSpec<ColourClue>& c);
  static constexpr LockedRun kRuns[] = {{"a2", "a3"}};  // the cover slides away

 private:
  void covered();
  void tapFun();
  void uncoveringStarts();
};
