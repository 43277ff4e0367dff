#include "scene/ItemMirror.h"

#include <string>

#include "state/MyVar.h"

void ItemMirror::describe(lk::ClassSpec<ItemMirror>& c) {
  c.frame(1, &ItemMirror::init);
}

void ItemMirror::init() {
  setTakesInput(false);
  setChildrenTakeInput(false);
  for (int i = 0; i < childCount(); ++i) {
    const std::string& key = childAt(i)->name();
    if (key.empty()) continue;
    if (const bool* taken = myVar(*this).flag(key + "_Taken")) {
      if (*taken) setVisible(false);
      return;
    }
  }
}
