/*
 * Both clips wait on frame 1, or jump straight to "a3" when stick_hit is already set. There the
 * soil is hidden; the playable clip then arms leaf2 for its pick-up, while the mirror hides leaf2
 * if it is taken.
 */
#include "scene/StickPlace.h"

#include "state/MyVar.h"
#include "scene/PickupSequence.h"

void StickPlace::describe(lk::ClassSpec<StickPlace>& c) {
  describeRuns(c);
  c.frame(1, &StickPlace::init);
  c.frame("a3", &StickPlace::open);
}

void StickPlace::init() {
  stop();
  if (myVar(*this).stick_hit) showFrame("a3");
}

// Needs no stop(): the rest action that describeRuns put on "a3" has already halted the clip.
void StickPlace::open() {
  if (lk::DisplayObject* soil = child("a")) soil->setVisible(false);
  if (lk::DisplayObject* leaf = child("leaf2"))
    if (const ItemRow* item = house(*this).item("leaf2")) armPickup(*this, *leaf, *item);
}

void StickPlaceMirror::describe(lk::ClassSpec<StickPlaceMirror>& c) {
  c.frame(1, &StickPlaceMirror::init);
  c.frame("a3", &StickPlaceMirror::open);
}

void StickPlaceMirror::init() {
  stop();
  setTakesInput(false);
  setChildrenTakeInput(false);
  if (myVar(*this).stick_hit) showFrame("a3");
}

void StickPlaceMirror::open() {
  stop();
  if (lk::DisplayObject* soil = child("a")) soil->setVisible(false);
  const ItemRow* item = house(*this).item("leaf2");
  if (lk::DisplayObject* leaf = child("leaf2"); leaf && item && myVar(*this).isSet(item->taken)) leaf->setVisible(false);
}
