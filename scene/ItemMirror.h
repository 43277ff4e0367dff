// A picture of an item seen from elsewhere: gone once the item is taken. Its child is named by the item
// key, which names the flag it reads (`<key>_Taken`). Takes no input, changes nothing.
#pragma once

#include "class_registry.h"

class ItemMirror : public lk::Clip {
 public:
  static void describe(lk::ClassSpec<ItemMirror>& c);

 private:
  void init();
};
