// The room copy of a door: shows from afar whether the door stands open or closed and whether its item
// is still inside. It takes no input, plays no sound and never locks input. A copy that a holder's room
// copy plays from "a2" (the symbol lock's, the icon panel's, the link board's) swings open and rests at
// "a3", like its door. Rows (`copy` in assets/house/doors.house) are keyed by the definition's name
// ("Door3Copy"); the door's own row names the item and the close flag. Its frames are its own labels.
#pragma once

#include "class_registry.h"
#include "scene/Door.h"

class DoorMirror : public lk::Clip {
 public:
  static void describe(lk::ClassSpec<DoorMirror>& c);

 private:
  void onFrame();
  const DoorCopyRow* row_ = nullptr;
  const DoorRow* door_ = nullptr;
  int a3_ = 0, a5_ = 0;
};
