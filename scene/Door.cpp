/*
 * Runs a door from its every-frame handler, where the frame shown decides what happens. The first
 * pass finds the row and the label frames; frame 1 then applies the row's start rule. Opening runs
 * from "a2" to "a3" and closing from "a4" to "a5", with input locked on the way and given back
 * shortly before the end. Taps on the controls start these runs, and each still frame arms the
 * control that leaves it. The door's flags in MyVar carry its state from one visit to the next.
 */
#include "scene/Door.h"

#include "state/MyVar.h"
#include "runtime.h"
#include "scene/PickupSequence.h"
#include "play/PlayScreenAccess.h"

void Door::describe(lk::ClassSpec<Door>& c) {
  c.everyFrame(&Door::onFrame);
}

// Door 3 with "_close" reads "door3_close". row_ must be set, and callers test the result for
// null.
bool* Door::doorFlag(std::string_view ending) const {
  return myVar(*this).flag("door" + std::to_string(row_->number) + std::string(ending));
}

lk::DisplayObject* Door::control(std::string_view ending) const {
  return child("d" + std::to_string(row_->number) + std::string(ending));
}

lk::DisplayObject* Door::itemPicture() const {
  return child(row_->item);
}

void Door::onFrame() {
  if (!row_ && definition()) {
    // LetterLockDoor passes "Door2" and so gets that row whatever its own definition is called;
    // other doors go by their definition's name.
    row_ = house(*this).door(rowDefinition_.empty() ? definition()->name : rowDefinition_);
    if (row_) {
      const lk::ClipDefinition& def = *definition();
      frames_.a2 = def.frameOf("a2");
      frames_.a3 = def.frameOf("a3");
      frames_.a4 = def.frameOf("a4");
      frames_.a5 = def.frameOf("a5");
      frames_.keySequence = def.frameOf("a6");
      frames_.keyTurn = row_->keyTurn.empty() ? 0 : def.frameOf(row_->keyTurn);
      // One frame before the label: with `unlockBefore` at frame 12, input returns on frame 11.
      frames_.openUnlock = def.frameOf(row_->unlockBefore) - 1;
      frames_.closeUnlock = frames_.a5 - 1;
    }
  }
  const int frame = shownFrame();
  if (!row_) {
    // A door the house does not know would swing for ever: say so and keep it shut.
    stop();
    if (frame == 1 && runtime() && definition())
      runtime()->reportFault("clip '" + definition()->name + "' (class Door) has no row in house/doors.house");
    return;
  }
  const Frames& r = frames_;
  PlayScreenAccess screen = playScreenAbove(*this);

  if (frame == 1) {
    stop();
    startRule();
    return;
  }
  if (r.keySequence && frame == r.keySequence) screen.disableInput();
  if (r.keyTurn && frame == r.keyTurn) screen.playSound("key");
  if (frame == r.a2) {
    // After againFun() the close flag is still true. Without this reset openStill() would read it
    // at "a3" and send the door straight back to "a5".
    if (bool* f = doorFlag("_close")) *f = false;
    if (bool* f = doorFlag("_again")) *f = false;
    // The key sequence took the lock at "a6" and gave it back before the door part.
    if (!r.keySequence) screen.disableInput();
    screen.playSound("door");
    // An item already taken is not seen while the door swings open.
    const ItemRow* item = house(*this).item(row_->item);
    if (lk::DisplayObject* picture = itemPicture()) {
      restItemPicture(*picture);
      if (item && myVar(*this).isSet(item->taken)) picture->setVisible(false);
    }
  }
  if (frame == r.openUnlock) screen.enableInput();
  if (frame == r.a3) openStill();
  if (frame == r.a4) {
    screen.disableInput();
    screen.playSound("door");
  }
  // Tested after the "a4" lock on purpose: if "a5" directly follows "a4", both fall on the same
  // frame and the unlock has to come last.
  if (frame == r.closeUnlock) screen.enableInput();
  if (frame == r.a5) closedStill();
}

// A restored door is sent to "a3" even if the player had closed it; openStill() then reads the
// close flag and goes on to "a5".
void Door::startRule() {
  const DoorRow& r = *row_;
  const Frames& f = frames_;
  switch (r.start) {
    case DoorStart::Holder:
      return;
    case DoorStart::OpenControl:
      if (const bool* open = doorFlag("_open"); open && *open) {
        showFrame(f.a3);
      } else if (lk::DisplayObject* c = control("open")) {
        c->on(lk::EventType::Tap, this, &Door::openFun);
      }
      return;
    case DoorStart::Restore:
      if (myVar(*this).isSet(r.flag)) showFrame(f.a3);
      return;
    case DoorStart::Guarded:
      if (myVar(*this).isSet(r.guard)) {
        showFrame(f.a3);
      } else if (myVar(*this).isSet(r.trigger)) {
        // The guard first, so that leaving during the opening never plays it again.
        myVar(*this).raise(r.guard);
        playFrom(f.a2);
      }
      return;
  }
}

void Door::openStill() {
  stop();
  if (const ItemRow* item = house(*this).item(row_->item))
    if (lk::DisplayObject* picture = itemPicture()) armPickup(*this, *picture, *item);
  if (const bool* closed = doorFlag("_close"); closed && *closed) {
    // Restored closed: the item lies behind the closed door, absent from "a5".
    showFrame(frames_.a5);
    return;
  }
  if (lk::DisplayObject* c = control("close")) c->on(lk::EventType::Tap, this, &Door::closeFun);
}

void Door::closedStill() {
  stop();
  if (lk::DisplayObject* c = control("again")) c->on(lk::EventType::Tap, this, &Door::againFun);
}

// Acts only on the open still, so a tap during a run changes nothing. The handler comes off
// because openStill() adds it again on the next arrival at "a3".
void Door::closeFun() {
  if (!row_ || shownFrame() != frames_.a3) return;
  if (lk::DisplayObject* c = control("close")) c->off(lk::EventType::Tap, this, &Door::closeFun);
  if (bool* f = doorFlag("_close")) *f = true;
  playFrom(frames_.a4);
}

void Door::againFun() {
  if (!row_ || shownFrame() != frames_.a5) return;
  if (lk::DisplayObject* c = control("again")) c->off(lk::EventType::Tap, this, &Door::againFun);
  if (bool* f = doorFlag("_again")) *f = true;
  playFrom(frames_.a2);
}

void Door::openFun() {
  if (!row_ || shownFrame() != 1) return;
  if (lk::DisplayObject* c = control("open")) c->off(lk::EventType::Tap, this, &Door::openFun);
  // Raised as the opening starts, so a door left halfway is restored open.
  if (bool* f = doorFlag("_open")) *f = true;
  playFrom(frames_.a2);
}
