/*
 * Frame handlers of two nested clips that consult the state record on entry, so a later visit
 * shows the pop and the leaf already finished instead of playing them again.
 */
#include "puzzles/BalloonToy.h"

#include "state/MyVar.h"
#include "scene/PickupSequence.h"

void BalloonToy::describe(lk::ClassSpec<BalloonToy>& c) {
  describeRuns(c);
  c.frame(1, &BalloonToy::whole);
  c.frame("a3", &BalloonToy::popped);
}

void BalloonToy::whole() {
  stop();
  if (myVar(*this).pin_hit) showFrame("a3");
}

void BalloonToy::popped() {
  if (lk::DisplayObject* skin = child("az")) skin->setVisible(false);
  auto* leaf = childAs<lk::Clip>("as1");
  if (!leaf) return;
  // The leaf sets this flag itself at "a2", so it is still false when the balloon first pops.
  if (myVar(*this).leafknow)
    leaf->showFrame("a3");
  else
    leaf->playFrom("a2");
}

void LeafReveal::describe(lk::ClassSpec<LeafReveal>& c) {
  describeRuns(c);
  c.frame(1, &LeafReveal::rest);
  c.frame("a2", &LeafReveal::comesOut);
  c.frame("a3", &LeafReveal::out);
}

void LeafReveal::rest() {
  stop();
}

void LeafReveal::comesOut() {
  // Set as the leaf starts out: leaving on the frame after the unlock must not play it once more.
  myVar(*this).leafknow = true;
}

void LeafReveal::out() {
  if (lk::DisplayObject* leaf = child("leaf4"))
    if (const ItemRow* item = house(*this).item("leaf4")) armPickup(*this, *leaf, *item);
}
