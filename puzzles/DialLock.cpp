#include "puzzles/DialLock.h"

#include <string>

#include "state/MyVar.h"
#include "play/PlayScreenAccess.h"
#include "runtime.h"

namespace {

constexpr double kSolvedDelayMs = 500;
constexpr std::array<const char*, 3> kDials{"d1", "d2", "d3"};

// Colour dials: red circle, yellow triangle, blue square, green star; code yellow, blue, green.
// Digit dials: 5-3-9. Symbol dials: sun, moon, star, drop; code drop, moon, star.
const std::array<DialLockRow, 4> kLocks{{
    {"ColourCabinet", {}, "colorknow", "coloropen", "box", "door1_open"},
    {"ColourLock", {"a2", "a3", "a4"}, "colorknow", "coloropen"},
    {"NumberLockDoor", {"a6", "a4", "a10"}, "number539know", "number539open", "door"},
    {"SymbolLock", {"a4", "a2", "a3"}, "bookopen", "symbolslove", "d", "aaaa", "Book1"},
}};

const std::array<DialLockMirrorRow, 2> kMirrors{{
    {"NumberLockDoorMirror", "NumberLockDoor"},
    {"SymbolLockMirror", "SymbolLock"},
}};

bool hasDials(const DialLockRow& row) {
  return row.code[0] != nullptr;
}

bool hasChild(const lk::ClipDefinition& def, const std::string& name, int frame) {
  for (const lk::ChildSpec& c : def.children)
    if (c.name == name && c.covers(frame)) return true;
  return false;
}

// The dials on frame 1 and the door on frame 2 are what the lock drives by name.
std::string lockTimelineFault(const DialLockRow* row, const lk::ClipDefinition& def) {
  if (!row) return "has no row in the dial lock table";
  if (hasDials(*row))
    for (const char* d : kDials)
      if (!hasChild(def, d, 1)) return std::string("has no dial '") + d + "' on frame 1";
  if (row->door) {
    if (def.frameCount < 2) return "has no solved frame 2";
    if (!hasChild(def, row->door, 2)) return std::string("has no door '") + row->door + "' on frame 2";
  }
  return "";
}

// Frame 2 of a lock or its copy: the door's first opening plays once, every later showing rests open.
void showDoor(lk::Clip& holder, const DialLockRow& row, bool opening, const char* firstFrame) {
  holder.stop();
  auto* door = row.door ? holder.childAs<lk::Clip>(row.door) : nullptr;
  if (!door) return;
  if (row.guard) {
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

std::span<const DialLockRow> dialLockTable() {
  return kLocks;
}

const DialLockRow* findDialLockRow(std::string_view definition) {
  for (const DialLockRow& row : kLocks)
    if (row.definition == definition) return &row;
  return nullptr;
}

std::span<const DialLockMirrorRow> dialLockMirrorTable() {
  return kMirrors;
}

// ---- DialLock ----

void DialLock::describe(lk::ClassSpec<DialLock>& c) {
  // The colour lock has no frame 2 of its own (its cabinet turns), so the frames are told apart here.
  c.everyFrame(&DialLock::onFrame);
  c.checkTimeline([](const lk::ClipDefinition& def) { return lockTimelineFault(findDialLockRow(def.name), def); });
}

void DialLock::onFrame() {
  if (shownFrame() == 1)
    lockFace();
  else if (shownFrame() == 2)
    solvedFrame();
}

bool DialLock::find() {
  if (!row_ && definition()) row_ = findDialLockRow(definition()->name);
  return row_ != nullptr;
}

void DialLock::lockFace() {
  stop();
  if (!find()) return;
  const DialLockRow& r = *row_;
  MyVar& record = myVar(*this);
  if (record.isSet(r.solved)) {
    if (r.door) turnToSolved(false);
    return;
  }
  if (!hasDials(r)) return;
  for (const char* name : kDials) {
    lk::DisplayObject* d = child(name);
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
  if (!find() || !hasDials(*row_)) return;
  const DialLockRow& r = *row_;
  MyVar& record = myVar(*this);
  if (record.isSet(r.solved) || !record.isSet(r.clue)) return;
  for (size_t i = 0; i < kDials.size(); ++i) {
    auto* d = childAs<lk::Clip>(kDials[i]);
    if (!d || d->shownLabel() != r.code[i]) return;
  }
  PlayScreenAccess screen = playScreenAbove(*this);
  if (r.usesUp) {
    // The clue's icon is used up at the very stop that solves the lock.
    if (lk::DisplayObject* icon = screen.barIcon(r.usesUp)) {
      icon->setVisible(false);
      screen.removeFromBar(icon);
    }
  }
  for (const char* name : kDials)
    if (lk::DisplayObject* d = child(name)) d->off(lk::EventType::Tap, this, &DialLock::tapFun);
  if (bool* solved = record.flag(r.solved)) *solved = true;
  // The timer dies with this clip: leaving the view within the half second cancels the step, and the
  // solved flag shows the solved frame on the next visit.
  runtime()->timers().delay(this, kSolvedDelayMs, [this] { turnToSolved(true); });
}

void DialLock::turnToSolved(bool opening) {
  DialLock* target = row_ && row_->door ? this : dynamic_cast<DialLock*>(parent());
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
  c.checkTimeline([](const lk::ClipDefinition& def) {
    for (const DialLockMirrorRow& m : kMirrors)
      if (m.definition == def.name) return lockTimelineFault(findDialLockRow(m.lock), def);
    return std::string("has no row in the dial lock copy table");
  });
}

bool DialLockMirror::find() {
  if (!lock_ && definition())
    for (const DialLockMirrorRow& m : kMirrors)
      if (m.definition == definition()->name) lock_ = findDialLockRow(m.lock);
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
