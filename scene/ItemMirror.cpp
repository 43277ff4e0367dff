#include "scene/ItemMirror.h"

#include <string>

#include "app/MyVar.h"

void ItemMirror::describe(lk::ClassSpec<ItemMirror>& c) {
  c.frame(1, &ItemMirror::init);
}

void ItemMirror::init() {
  setMouseEnabled(false);
  setMouseChildren(false);
  for (int i = 0; i < numChildren(); ++i) {
    const std::string& key = childAt(i)->name();
    if (key.empty()) continue;
    if (const bool* taken = MyVar::flag(key + "_Taken")) {
      if (*taken) setVisible(false);
      return;
    }
  }
}
