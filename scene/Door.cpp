#include "scene/Door.h"

#include <array>

#include "state/MyVar.h"
#include "runtime.h"
#include "scene/PickupSequence.h"
#include "play/PlayScreenAccess.h"

namespace {

constexpr DoorStart kHolder = DoorStart::Holder;
constexpr DoorStart kOwn = DoorStart::OpenControl;
constexpr DoorStart kRestore = DoorStart::Restore;
constexpr DoorStart kGuarded = DoorStart::Guarded;

// Doors 2 and 4 carry their lock faces (the letter and number lock doors) and are held by them.
const std::array<DoorRow, 17> kDoors{{
    // definition, N, item, start, restore, trigger, guard, a2, e1, a3, a5, e2, a6, key, inside, view
    {"Door1", 1, "paper1", kHolder, nullptr, nullptr, nullptr, 2, 8, 9, 20, 19, 0, 0, "ColourCabinet", "f7"},
    {"Door2", 2, "paper2", kHolder, nullptr, nullptr, nullptr, 2, 10, 11, 23, 22, 0, 0, "LetterLockDoor", "f9"},
    {"Door3", 3, "paper3", kOwn, nullptr, nullptr, nullptr, 2, 10, 11, 19, 18, 0, 0, {}, "f10"},
    {"Door4", 4, "paper4", kHolder, nullptr, nullptr, nullptr, 2, 10, 11, 22, 21, 0, 0, "NumberLockDoor", "f12"},
    {"Door5", 5, "icon1", kRestore, "paper_hit", nullptr, nullptr, 2, 12, 13, 25, 24, 0, 0, {}, "f13"},
    {"Door6", 6, "leaf1", kRestore, "key1_hit", nullptr, nullptr, 30, 29, 32, 41, 40, 2, 9, {}, "f15"},
    {"Door7", 7, "leaf3", kOwn, nullptr, nullptr, nullptr, 2, 10, 11, 22, 21, 0, 0, {}, "f18"},
    {"Door8", 8, "leaf5", kOwn, nullptr, nullptr, nullptr, 2, 9, 10, 19, 18, 0, 0, {}, "f22"},
    {"Door9", 9, "icon3", kGuarded, nullptr, "opendoor", "aaz", 2, 9, 10, 23, 22, 0, 0, "HatchHolder", "f26"},
    {"Door10", 10, "icon4", kHolder, nullptr, nullptr, nullptr, 2, 11, 12, 25, 24, 0, 0, "SymbolLock", "f30"},
    {"Door11", 11, "icon6", kHolder, nullptr, nullptr, nullptr, 2, 9, 10, 23, 22, 0, 0, "IconPanel", "f31"},
    {"Door12", 12, "heart", kGuarded, nullptr, "number137", "ass", 2, 12, 13, 27, 26, 0, 0, {}, "f36"},
    {"Door13", 13, "star", kOwn, nullptr, nullptr, nullptr, 2, 12, 13, 24, 23, 0, 0, {}, "f40"},
    {"Door14", 14, "icon7", kRestore, "symbol_hit", nullptr, nullptr, 2, 8, 9, 17, 16, 0, 0, {}, "f41"},
    {"Door15", 15, "mainkey", kRestore, "symbolicon_hit", nullptr, nullptr, 2, 10, 11, 24, 23, 0, 0, {}, "f42"},
    {"Door16", 16, "paper5", kHolder, nullptr, nullptr, nullptr, 2, 11, 12, 24, 23, 0, 0, "JigsawHolder", "f5"},
    {"Door17", 17, "icon5", kHolder, nullptr, nullptr, nullptr, 2, 9, 10, 23, 22, 0, 0, "LinkBoard", "f27"},
}};

}  // namespace

std::span<const DoorRow> doorTable() {
  return kDoors;
}

const DoorRow* findDoorRow(std::string_view definition) {
  for (const DoorRow& row : kDoors)
    if (row.definition == definition) return &row;
  return nullptr;
}

void Door::describe(lk::ClassSpec<Door>& c) {
  c.everyFrame(&Door::onFrame);
}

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
  if (!row_ && definition()) row_ = findDoorRow(rowDefinition_.empty() ? definition()->name : rowDefinition_);
  const int frame = shownFrame();
  if (!row_) {
    // A door the table does not know would swing for ever: say so and keep it shut.
    stop();
    if (frame == 1 && runtime() && definition())
      runtime()->reportFault("clip '" + definition()->name + "' (class Door) has no row in the door table");
    return;
  }
  const DoorRow& r = *row_;
  PlayScreenAccess screen = playScreenAbove(*this);

  if (frame == 1) {
    stop();
    startRule();
    return;
  }
  if (r.a6 && frame == r.a6) screen.disableInput();
  if (r.keySound && frame == r.keySound) screen.playSound("key");
  if (frame == r.a2) {
    if (bool* f = doorFlag("_close")) *f = false;
    if (bool* f = doorFlag("_again")) *f = false;
    // The key sequence took the lock at "a6" and gave it back before the door part.
    if (!r.a6) screen.disableInput();
    screen.playSound("door");
    // An item already taken is not seen while the door swings open.
    const ItemRow* item = findItem(r.item);
    if (lk::DisplayObject* picture = itemPicture(); picture && item && myVar(*this).*item->taken) picture->setVisible(false);
  }
  if (frame == r.e1) screen.enableInput();
  if (frame == r.a3) openStill();
  if (frame == r.a3 + 1) {
    screen.disableInput();
    screen.playSound("door");
  }
  if (frame == r.e2) screen.enableInput();
  if (frame == r.a5) closedStill();
}

void Door::startRule() {
  const DoorRow& r = *row_;
  switch (r.start) {
    case DoorStart::Holder:
      return;
    case DoorStart::OpenControl:
      if (const bool* open = doorFlag("_open"); open && *open) {
        showFrame(r.a3);
      } else if (lk::DisplayObject* c = control("open")) {
        c->on(lk::EventType::Tap, this, &Door::openFun);
      }
      return;
    case DoorStart::Restore:
      if (myVar(*this).isSet(r.restore)) showFrame(r.a3);
      return;
    case DoorStart::Guarded:
      if (myVar(*this).isSet(r.guard)) {
        showFrame(r.a3);
      } else if (myVar(*this).isSet(r.trigger)) {
        // The guard first, so that leaving during the opening never plays it again.
        if (bool* g = myVar(*this).flag(r.guard)) *g = true;
        playFrom(r.a2);
      }
      return;
  }
}

void Door::openStill() {
  stop();
  if (const ItemRow* item = findItem(row_->item))
    if (lk::DisplayObject* picture = itemPicture()) armPickup(*this, *picture, *item);
  if (const bool* closed = doorFlag("_close"); closed && *closed) {
    // Restored closed: the item lies behind the closed door, absent from "a5".
    showFrame(row_->a5);
    return;
  }
  if (lk::DisplayObject* c = control("close")) c->on(lk::EventType::Tap, this, &Door::closeFun);
}

void Door::closedStill() {
  stop();
  if (lk::DisplayObject* c = control("again")) c->on(lk::EventType::Tap, this, &Door::againFun);
}

void Door::closeFun() {
  if (!row_ || shownFrame() != row_->a3) return;
  if (lk::DisplayObject* c = control("close")) c->off(lk::EventType::Tap, this, &Door::closeFun);
  if (bool* f = doorFlag("_close")) *f = true;
  playFrom(row_->a3 + 1);
}

void Door::againFun() {
  if (!row_ || shownFrame() != row_->a5) return;
  if (lk::DisplayObject* c = control("again")) c->off(lk::EventType::Tap, this, &Door::againFun);
  if (bool* f = doorFlag("_again")) *f = true;
  playFrom(row_->a2);
}

void Door::openFun() {
  if (!row_ || shownFrame() != 1) return;
  if (lk::DisplayObject* c = control("open")) c->off(lk::EventType::Tap, this, &Door::openFun);
  if (bool* f = doorFlag("_open")) *f = true;
  playFrom(row_->a2);
}
