// The red book in its close-up "f29": a tap on the cover `mc` opens it (frames 2-59, input locked) to
// the spread with the symbol lock's clue; it rests open at "a3" (frame 60) on every later visit.
#pragma once

#include "class_registry.h"

class OpeningBook : public lk::Clip {
 public:
  static void describe(lk::ClassSpec<OpeningBook>& c);
  static constexpr int kUnlockFrame = 59;

 private:
  void closedCover();
  void opening();
  void opened();
  void openEnds();
  void coverFun();
};
