/*
 * Both clips wait on frame 1 and, once played, run to a last frame that hands control to the play
 * screen above: the keyhole switches it to "main", the door makes its closing call.
 */
#include "puzzles/ExitLock.h"

#include "state/MyVar.h"
#include "play/PlayScreen.h"

namespace {

PlayScreen* playScreenOf(lk::DisplayObject& from) {
  // Climbs through any holders in between; with no play screen above, the result is null and
  // callers skip their step.
  for (lk::DisplayObject* p = from.parent(); p; p = p->parent())
    if (auto* screen = dynamic_cast<PlayScreen*>(p)) return screen;
  return nullptr;
}

}  // namespace

void ExitLock::describe(lk::ClassSpec<ExitLock>& c) {
  c.frame(1, &ExitLock::rest);
  c.frame(kKeyFrame, &ExitLock::keyTurns);
  c.frame(kLastFrame, &ExitLock::turned);
}

void ExitLock::rest() {
  stop();
}

void ExitLock::keyTurns() {
  if (PlayScreen* screen = playScreenOf(*this)) screen->playSound("key");
}

void ExitLock::turned() {
  stop();
  // The last step of this clip: the hall's front door takes over from here.
  if (PlayScreen* screen = playScreenOf(*this)) screen->showFrame("main");
}

void ExitDoor::describe(lk::ClassSpec<ExitDoor>& c) {
  c.frame(1, &ExitDoor::init);
  c.frame(kArrowGoes, &ExitDoor::arrowGoes);
  c.frame(kLastFrame, &ExitDoor::opened);
}

void ExitDoor::init() {
  stop();
  // Must come after the stop, which would otherwise hold the door on frame 1.
  if (myVar(*this).mainkey_hit) playFrom("a2");
}

void ExitDoor::arrowGoes() {
  if (PlayScreen* screen = playScreenOf(*this))
    if (lk::DisplayObject* right = screen->child("rightbtn")) right->setVisible(false);
}

void ExitDoor::opened() {
  stop();
  if (PlayScreen* screen = playScreenOf(*this)) screen->callCong();
}
