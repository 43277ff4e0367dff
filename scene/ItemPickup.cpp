#include "scene/ItemPickup.h"

#include "scene/PickupSequence.h"

void ItemPickup::describe(lk::ClassSpec<ItemPickup>& c) {
  c.frame(1, &ItemPickup::init);
}

void ItemPickup::init() {
  stop();
  // The holder has a single child, the item; its instance name says which item it is.
  for (int i = 0; i < childCount(); ++i) {
    lk::DisplayObject* picture = childAt(i);
    if (const ItemRow* item = house(*this).item(picture->name())) {
      armPickup(*this, *picture, *item);
      return;
    }
  }
}
