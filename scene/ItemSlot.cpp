/*
 * Restores a slot from its item's placement flag: "a3" if the item was placed, otherwise it stays
 * stopped on frame 1.
 */
#include "scene/ItemSlot.h"

#include <string>

#include "state/House.h"
#include "state/MyVar.h"

void ItemSlot::describe(lk::ClassSpec<ItemSlot>& c) {
  describeRuns(c);
  c.frame(1, &ItemSlot::init);
}

// Goes from a child's name to its item row, then through the item's icon to the drop row's flag.
// Children that lead to no flag are passed over, and null means none did.
const bool* ItemSlot::flag() const {
  for (int i = 0; i < childCount(); ++i) {
    const std::string& key = childAt(i)->name();
    if (key.empty()) continue;
    // The placement flag is the one the drop row gives the item's icon.
    const House& rows = house(*this);
    const ItemRow* item = rows.item(key);
    if (!item) continue;
    for (const DropRule& drop : rows.drops)
      for (const DropItem& placed : drop.items)
        if (placed.icon == item->icon) return myVar(*this).flag(placed.flag);
  }
  return nullptr;
}

void ItemSlot::init() {
  stop();
  setChildrenTakeInput(false);
  if (const bool* f = flag(); f && *f) showFrame("a3");
}
