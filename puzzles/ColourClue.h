// The painting's sliding cover, in the living room and in its close-up: a tap slides it away once and
// shows the three colour bands of the colour lock's code, each with its shape.
//
// Frame 1 covered, 2-8 the cover slides away (input locked, "door" plays), 9 "a3" uncovered.
#pragma once

#include "class_registry.h"

class ColourClue : public lk::Clip {
 public:
  static void describe(lk::ClassSpec<ColourClue>& c);

 private:
  void covered();
  void tapFun();
  void uncoveringStarts();
  void uncoveringEnds();
  void uncovered();
};
