#include "puzzles/OpeningBook.h"

#include "state/MyVar.h"

void OpeningBook::describe(lk::ClassSpec<OpeningBook>& c) {
  describeRuns(c);
  c.frame(1, &OpeningBook::closedCover);
  c.frame("a2", &OpeningBook::opening);
}

void OpeningBook::closedCover() {
  stop();
  if (myVar(*this).bookopen) {
    showFrame("a3");
    return;
  }
  if (lk::DisplayObject* cover = child("mc")) cover->on(lk::EventType::Tap, this, &OpeningBook::coverFun);
}

void OpeningBook::coverFun() {
  if (lk::DisplayObject* cover = child("mc")) cover->off(lk::EventType::Tap, this, &OpeningBook::coverFun);
  playFrom("a2");
}

void OpeningBook::opening() {
  // Set as the cover starts to open: a close-up left on the frame after the unlock still counts it.
  myVar(*this).bookopen = true;
}
