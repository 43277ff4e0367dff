#include "puzzles/ColourClue.h"

#include "state/MyVar.h"

void ColourClue::describe(lk::ClassSpec<ColourClue>& c) {
  describeRuns(c);
  c.frame(1, &ColourClue::covered);
  c.frame("a2", &ColourClue::uncoveringStarts);
}

void ColourClue::covered() {
  stop();
  if (myVar(*this).colorknow) {
    showFrame("a3");
    return;
  }
  for (const char* part : {"mc", "ring"})
    if (lk::DisplayObject* o = child(part)) o->on(lk::EventType::Tap, this, &ColourClue::tapFun);
}

void ColourClue::tapFun() {
  if (shownFrame() != 1) return;
  for (const char* part : {"mc", "ring"})
    if (lk::DisplayObject* o = child(part)) o->off(lk::EventType::Tap, this, &ColourClue::tapFun);
  playFrom("a2");
}

void ColourClue::uncoveringStarts() {
  // The flag goes with the first frame of the uncovering: a view left before its last frame still
  // counts the code as seen, and shows the painting uncovered next time.
  myVar(*this).colorknow = true;
  playScreenAbove(*this).playSound("door");
}
