// The red book as seen on the study's shelf; it is gone once the book is taken.
#pragma once

#include "class_registry.h"

class ShelfBook : public lk::Clip {
 public:
  static void describe(lk::ClassSpec<ShelfBook>& c);

 private:
  void init();
};
