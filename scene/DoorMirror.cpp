#include "scene/DoorMirror.h"

#include <array>
#include <string>

#include "state/MyVar.h"
#include "play/PlayScreen.h"
#include "runtime.h"
#include "scene/PickupSequence.h"

namespace {

constexpr DoorStart kHeld = DoorStart::Holder;
constexpr DoorStart kFlag = DoorStart::Restore;

const std::array<DoorMirrorRow, 16> kCopies{{
    {"Door1Copy", 1, 9, 23, kFlag, "coloropen"},
    // The wardrobe in the hall: the letter lock's face until the word opened it.
    {"LetterLockDoorMirror", 2, 11, 23, kFlag, "successopen"},
    {"Door3Copy", 3, 11, 19, kFlag, "door3_open"},
    // In the number lock's room copy, which sends it to its open still.
    {"Door4Copy", 4, 11, 22, kHeld},
    // The hall's notice board: its papers in their slots, the hatch under them open once all five are.
    {"Door5Copy", 5, 13, 25, kFlag, "paper_hit"},
    {"Door6Copy", 6, 32, 41, kFlag, "key1_hit"},
    {"Door7Copy", 7, 11, 22, kFlag, "door7_open"},
    {"Door8Copy", 8, 10, 19, kFlag, "door8_open"},
    {"Door9Copy", 9, 10, 23, kFlag, "opendoor"},
    {"Door10Copy", 10, 12, 25, kHeld},
    {"Door11Copy", 11, 10, 23, kHeld},
    // Shares door 12's start rule and guard: whichever is shown first plays the opening.
    {"Door12Copy", 12, 13, 27, DoorStart::Guarded, nullptr, true},
    {"Door13Copy", 13, 11, 19, kFlag, "door13_open"},
    {"Door14Copy", 14, 9, 17, kFlag, "symbol_hit"},
    {"Door15Copy", 15, 11, 24, kFlag, "symbolicon_hit"},
    {"Door17Copy", 17, 10, 23, kHeld},
}};

}  // namespace

std::span<const DoorMirrorRow> doorMirrorTable() {
  return kCopies;
}

const DoorMirrorRow* findDoorMirrorRow(std::string_view definition) {
  for (const DoorMirrorRow& row : kCopies)
    if (row.definition == definition) return &row;
  return nullptr;
}

void DoorMirror::describe(lk::ClassSpec<DoorMirror>& c) {
  c.everyFrame(&DoorMirror::onFrame);
}

void DoorMirror::onFrame() {
  if (!row_ && definition()) {
    row_ = findDoorMirrorRow(definition()->name);
    for (const DoorRow& d : doorTable())
      if (row_ && d.number == row_->door) door_ = &d;
  }
  const int frame = shownFrame();
  if (!row_ || !door_) {
    stop();
    if (frame == 1 && runtime() && definition())
      runtime()->reportFault("clip '" + definition()->name + "' (class DoorMirror) has no row in the copy table");
    return;
  }
  if (frame == 1) {
    stop();
    setTakesInput(false);
    setChildrenTakeInput(false);
    if (row_->restore == DoorStart::Restore && myVar(*this).isSet(row_->flag)) {
      showFrame(row_->a3);
    } else if (row_->restore == DoorStart::Guarded) {
      if (myVar(*this).isSet(door_->guard)) {
        showFrame(row_->a3);
      } else if (myVar(*this).isSet(door_->trigger)) {
        if (bool* g = myVar(*this).flag(door_->guard)) *g = true;
        playFrom(2);
      }
    }
    return;
  }
  if (frame == 2 && row_->hidesDials) {
    for (lk::DisplayObject* p = parent(); p; p = p->parent()) {
      if (!dynamic_cast<PlayScreen*>(p)) continue;
      for (const char* dial : {"d1", "d2", "d3"})
        if (lk::DisplayObject* d = p->child(dial)) d->setVisible(false);
      break;
    }
  }
  if (frame == row_->a3) {
    // Every copy rests here (or closed at "a5"); a copy never plays its door's closing by itself.
    stop();
    const ItemRow* item = findItem(door_->item);
    if (lk::DisplayObject* picture = child(door_->item); picture && item && myVar(*this).*item->taken) picture->setVisible(false);
    const bool* closed = myVar(*this).flag("door" + std::to_string(row_->door) + "_close");
    if (closed && *closed) showFrame(row_->a5);
    return;
  }
  if (frame == row_->a5) stop();
}
