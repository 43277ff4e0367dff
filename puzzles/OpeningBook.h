// The red book in its close-up "f29": a tap on the cover `mc` opens it (from "a2", input locked) to
// the spread with the symbol lock's clue; it rests open at "a3" on every later visit.
#pragma once

#include "class_registry.h"
#include "scene/LockedAnimation.h"

class OpeningBook : public LockedAnimation<OpeningBook> {
 public:
  static void describe(lk::ClassSpec<OpeningBook>& c);
  static constexpr LockedRun kRuns[] = {{"a2", "a3"}};  // the cover opens

 private:
  void closedCover();
  void opening();
  void coverFun();
};
