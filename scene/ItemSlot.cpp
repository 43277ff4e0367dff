#include "scene/ItemSlot.h"

#include <string>

#include "state/MyVar.h"

void ItemSlot::describe(lk::ClassSpec<ItemSlot>& c) {
  describeRuns(c);
  c.frame(1, &ItemSlot::init);
}

const bool* ItemSlot::flag() const {
  for (int i = 0; i < childCount(); ++i) {
    const std::string& key = childAt(i)->name();
    if (key.empty()) continue;
    if (const bool* f = myVar(*this).flag(key + "_hit")) return f;
  }
  return nullptr;
}

void ItemSlot::init() {
  stop();
  setChildrenTakeInput(false);
  if (const bool* f = flag(); f && *f) showFrame("a3");
}
