// A stand-alone item in a close-up: one child, the item's picture, named by the item key.
#pragma once

#include "class_registry.h"

class ItemPickup : public lk::Clip {
 public:
  static void describe(lk::ClassSpec<ItemPickup>& c);

 private:
  void init();
};
