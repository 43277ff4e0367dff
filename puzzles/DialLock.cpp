#include "puzzles/DialLock.h"

#include <string>

#include "state/MyVar.h"
#include "play/PlayScreenAccess.h"
#include "runtime.h"

namespace {

constexpr double kSolvedDelayMs = 500;

// Frame 2 of a lock or its copy: the door's first opening plays once, every later showing rests open.
void showDoor(lk::Clip& holder, const DialLockRow& row, bool opening, const char* firstFrame) {
  holder.stop();
  auto* door = row.door.empty() ? nullptr : holder.childAs<lk::Clip>(row.door);
  if (!door) return;
  if (!row.guard.empty()) {
    bool* guard = myVar(holder).flag(row.guard);
    opening = guard && !*guard;
    if (guard) *guard = true;
  }
  if (opening)
    door->playFrom(firstFrame);
  else
    door->showFrame("a3");
}

}  // namespace

// ---- DialLock ----

void DialLock::describe(lk::ClassSpec<DialLock>& c) {
  // The colour lock has no frame 2 of its own (its cabinet turns), so the frames are told apart here.
  c.everyFrame(&DialLock::onFrame);
}

void DialLock::onFrame() {
  if (shownFrame() == 1)
    lockFace();
  else if (shownFrame() == 2)
    solvedFrame();
}

bool DialLock::find() {
  if (!row_ && definition()) row_ = house(*this).lock(definition()->name);
  return row_ != nullptr;
}

void DialLock::lockFace() {
  stop();
  if (!find()) return;
  const DialLockRow& r = *row_;
  MyVar& record = myVar(*this);
  if (record.isSet(r.solved)) {
    if (!r.door.empty()) turnToSolved(false);
    return;
  }
  for (std::size_t i = 0; i < r.code.size(); ++i) {
    lk::DisplayObject* d = child(DialLockRow::dialName(i));
    if (auto* dial = dynamic_cast<HeldDial*>(d)) {
      dial->resetTurns();
      d->on(lk::EventType::Tap, this, &DialLock::tapFun);
    }
  }
}

void DialLock::tapFun(lk::Event& tap) {
  auto* dial = dynamic_cast<HeldDial*>(tap.handledBy);
  if (!dial) return;
  playScreenAbove(*this).playSound("num sound");
  dial->startNextTurn();
}

void DialLock::check_Fun() {
  if (!find()) return;
  const DialLockRow& r = *row_;
  MyVar& record = myVar(*this);
  if (!r.opensWith(record, [this](const std::string& dial) {
        auto* d = childAs<lk::Clip>(dial);
        return d ? d->shownLabel() : std::string();
      }))
    return;
  PlayScreenAccess screen = playScreenAbove(*this);
  if (!r.usesUp.empty()) {
    // The clue's icon is used up at the very stop that solves the lock.
    if (lk::DisplayObject* icon = screen.barIcon(r.usesUp)) {
      icon->setVisible(false);
      screen.removeFromBar(icon);
    }
  }
  for (std::size_t i = 0; i < r.code.size(); ++i)
    if (lk::DisplayObject* d = child(DialLockRow::dialName(i))) d->off(lk::EventType::Tap, this, &DialLock::tapFun);
  record.raise(r.solved);
  // The timer dies with this clip: leaving the view within the half second cancels the step, and the
  // solved flag shows the solved frame on the next visit.
  runtime()->timers().delay(this, kSolvedDelayMs, [this] { turnToSolved(true); });
}

void DialLock::turnToSolved(bool opening) {
  DialLock* target = row_ && !row_->door.empty() ? this : dynamic_cast<DialLock*>(parent());
  if (!target) return;
  target->opening_ = opening;
  target->showFrame(2);
}

void DialLock::solvedFrame() {
  stop();
  if (!find()) return;
  showDoor(*this, *row_, opening_, "a2");
  opening_ = false;
}

// ---- DialLockMirror ----

void DialLockMirror::describe(lk::ClassSpec<DialLockMirror>& c) {
  c.frame(1, &DialLockMirror::lockFace);
  c.frame(2, &DialLockMirror::solvedFrame);
}

bool DialLockMirror::find() {
  if (!lock_ && definition()) {
    const House& rows = house(*this);
    if (const DialLockCopyRow* copy = rows.lockCopy(definition()->name)) lock_ = rows.lock(copy->lock);
  }
  return lock_ != nullptr;
}

void DialLockMirror::lockFace() {
  stop();
  setTakesInput(false);
  setChildrenTakeInput(false);
  if (find() && myVar(*this).isSet(lock_->solved)) showFrame(2);
}

void DialLockMirror::solvedFrame() {
  stop();
  if (!find()) return;
  // A copy plays its door's opening only when the lock's guard says no clip has shown it yet.
  showDoor(*this, *lock_, false, "a2");
}
