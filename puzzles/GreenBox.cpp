#include "puzzles/GreenBox.h"

#include "state/MyVar.h"
#include "scene/PickupSequence.h"

void GreenBox::describe(lk::ClassSpec<GreenBox>& c) {
  describeRuns(c);
  c.frame(1, &GreenBox::shown);
  c.frame("a2", &GreenBox::facing);
  c.frame("a3", &GreenBox::open);
}

void GreenBox::shown() {
  MyVar& vars = myVar(*this);
  if (vars.boxreach) {
    showFrame("a2");
    return;
  }
  // The first showing turns the box round; flagged now, so that it turns only once.
  vars.boxreach = true;
  play();
}

void GreenBox::facing() {
  if (myVar(*this).knife_hit) showFrame("a3");
}

void GreenBox::open() {
  if (lk::DisplayObject* diamond = child("diomand"))
    if (const ItemRow* item = house(*this).item("diomand")) armPickup(*this, *diamond, *item);
}
