/*
 * Restores two item boxes from their flags: frame 1 moves on to frame 2 once the flag is set, and
 * frame 2 arms the item or shows the door.
 */
#include "puzzles/OpenedBox.h"

#include "state/MyVar.h"
#include "scene/PickupSequence.h"

void LeafBox::describe(lk::ClassSpec<LeafBox>& c) {
  c.frame(1, &LeafBox::closed);
  c.frame(2, &LeafBox::open);
}

void LeafBox::closed() {
  stop();
  if (myVar(*this).leaf_hit) showFrame(2);
}

void LeafBox::open() {
  stop();
  if (lk::DisplayObject* icon = child("icon2"))
    if (const ItemRow* item = house(*this).item("icon2")) armPickup(*this, *icon, *item);
}

void IconPanel::describe(lk::ClassSpec<IconPanel>& c) {
  c.frame(1, &IconPanel::closed);
  c.frame(2, &IconPanel::open);
}

void IconPanel::closed() {
  stop();
  if (myVar(*this).icon_hit) showFrame(2);
}

void IconPanel::open() {
  stop();
  auto* door = childAs<lk::Clip>("d");
  if (!door) return;
  MyVar& vars = myVar(*this);
  if (vars.ss1) {
    door->showFrame("a3");
  } else if (vars.icon_hit) {
    // Raised before the opening plays, so the next clip to get here shows "a3" instead.
    vars.ss1 = true;
    door->playFrom("a2");
  }
}
