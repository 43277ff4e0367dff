#include "scene/ItemMirror.h"

#include <string>

#include "state/House.h"
#include "state/MyVar.h"

void ItemMirror::describe(lk::ClassSpec<ItemMirror>& c) {
  c.frame(1, &ItemMirror::init);
}

void ItemMirror::init() {
  setTakesInput(false);
  setChildrenTakeInput(false);
  for (int i = 0; i < childCount(); ++i) {
    // The child named by an item key is the item's picture.
    if (const ItemRow* item = house(*this).item(childAt(i)->name())) {
      if (myVar(*this).isSet(item->taken)) setVisible(false);
      return;
    }
  }
}
