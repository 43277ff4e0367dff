// The room copy of a door: shows from afar whether the door stands open or closed and whether its item
// is still inside. It takes no input, plays no sound and never locks input. A copy that a holder's room
// copy plays from "a2" (the symbol lock's, the icon panel's, the link board's) swings open and rests at
// "a3", like its door. Rows are keyed by the definition's name ("Door3Copy"); the door's own row names
// the item and the close flag.
#pragma once

#include <span>
#include <string_view>

#include "class_registry.h"
#include "scene/Door.h"

struct DoorMirrorRow {
  std::string_view definition;  // "Door3Copy"
  int door;                     // the door it copies
  int a3, a5;                   // "a2" is frame 2
  DoorStart restore;            // Holder (played or sent by a holder's copy), Restore or Guarded
  const char* flag = nullptr;   // Restore: open once this is set
  bool hidesDials = false;      // door 12's copy: the chest's wheels go once the lid opens
};

std::span<const DoorMirrorRow> doorMirrorTable();
const DoorMirrorRow* findDoorMirrorRow(std::string_view definition);

class DoorMirror : public lk::Clip {
 public:
  static void describe(lk::ClassSpec<DoorMirror>& c);

 private:
  void onFrame();
  const DoorMirrorRow* row_ = nullptr;
  const DoorRow* door_ = nullptr;
};
