#include "puzzles/ColourClue.h"

#include "state/MyVar.h"
#include "play/PlayScreenAccess.h"

void ColourClue::describe(lk::ClassSpec<ColourClue>& c) {
  c.frame(1, &ColourClue::covered);
  c.frame(2, &ColourClue::uncoveringStarts);
  c.frame(8, &ColourClue::uncoveringEnds);
  c.frame("a3", &ColourClue::uncovered);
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
  play();
}

void ColourClue::uncoveringStarts() {
  // The flag goes with the first frame of the uncovering: a view left before its last frame still
  // counts the code as seen, and shows the painting uncovered next time.
  myVar(*this).colorknow = true;
  PlayScreenAccess screen = playScreenAbove(*this);
  screen.disableInput();
  screen.playSound("door");
}

void ColourClue::uncoveringEnds() {
  playScreenAbove(*this).enableInput();
}

void ColourClue::uncovered() {
  stop();
}
