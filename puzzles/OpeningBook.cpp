#include "puzzles/OpeningBook.h"

#include "state/MyVar.h"
#include "play/PlayScreenAccess.h"

void OpeningBook::describe(lk::ClassSpec<OpeningBook>& c) {
  c.frame(1, &OpeningBook::closedCover);
  c.frame(2, &OpeningBook::opening);
  c.frame(kUnlockFrame, &OpeningBook::openEnds);
  c.frame("a3", &OpeningBook::opened);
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
  playFrom(2);
}

void OpeningBook::opening() {
  // Set as the cover starts to open: a close-up left on the frame after the unlock still counts it.
  myVar(*this).bookopen = true;
  playScreenAbove(*this).disableInput();
}

void OpeningBook::openEnds() {
  playScreenAbove(*this).enableInput();
}

void OpeningBook::opened() {
  stop();
}
