/*
 * Shows a door's state from the same flags the door itself uses. The copy's row gives its start
 * rule, while the door's row gives the guard, the trigger, the item and the number in the close
 * flag; without both rows the clip stays stopped. Resting at "a3", it hides a taken item and moves
 * on to "a5" if the door was closed.
 */
#include "scene/DoorMirror.h"

#include <string>

#include "state/MyVar.h"
#include "play/PlayScreen.h"
#include "runtime.h"
#include "scene/PickupSequence.h"

void DoorMirror::describe(lk::ClassSpec<DoorMirror>& c) {
  c.everyFrame(&DoorMirror::onFrame);
}

void DoorMirror::onFrame() {
  if (!row_ && definition()) {
    const House& rows = house(*this);
    row_ = rows.doorCopy(definition()->name);
    door_ = row_ ? rows.door(row_->door) : nullptr;
    a3_ = definition()->frameOf("a3");
    a5_ = definition()->frameOf("a5");
  }
  const int frame = shownFrame();
  if (!row_ || !door_) {
    stop();
    if (frame == 1 && runtime() && definition())
      runtime()->reportFault("clip '" + definition()->name + "' (class DoorMirror) has no copy row in house/doors.house");
    return;
  }
  if (frame == 1) {
    stop();
    setTakesInput(false);
    setChildrenTakeInput(false);
    if (row_->start == DoorStart::Restore && myVar(*this).isSet(row_->flag)) {
      showFrame(a3_);
    } else if (row_->start == DoorStart::Guarded) {
      if (myVar(*this).isSet(door_->guard)) {
        showFrame(a3_);
      } else if (myVar(*this).isSet(door_->trigger)) {
        // This is the door's own guard, so door and copy share one opening: the first to raise it
        // plays from "a2", the other goes to "a3".
        myVar(*this).raise(door_->guard);
        playFrom("a2");
      }
    }
    return;
  }
  if (frame == 2 && !row_->hidesDials.empty()) {
    const DialLockRow* lock = house(*this).lock(row_->hidesDials);
    // Climbs to the nearest PlayScreen and hides one dial for each element of the lock's code;
    // without a lock row the loop doesn't run.
    for (lk::DisplayObject* p = parent(); p && lock; p = p->parent()) {
      if (!dynamic_cast<PlayScreen*>(p)) continue;
      for (std::size_t i = 0; i < lock->code.size(); ++i)
        if (lk::DisplayObject* d = p->child(DialLockRow::dialName(i))) d->setVisible(false);
      break;
    }
  }
  if (frame == a3_) {
    // Every copy rests here (or closed at "a5"); a copy never plays its door's closing by itself.
    stop();
    const ItemRow* item = house(*this).item(door_->item);
    if (lk::DisplayObject* picture = child(door_->item); picture && item && myVar(*this).isSet(item->taken)) picture->setVisible(false);
    const bool* closed = myVar(*this).flag("door" + std::to_string(door_->number) + "_close");
    if (closed && *closed) showFrame(a5_);
    return;
  }
  if (frame == a5_) stop();
}
