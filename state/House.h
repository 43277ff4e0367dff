// The house as data: the tables of assets/house/*.house, read at start-up and checked against the
// timelines and the state record, so that a row naming a clip, label, flag or view that does not
// exist stops start-up with `FILE:LINE: fault`. One House per runtime, kept as one of its services.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lk {
class AssetLibrary;
class DisplayObject;
class Runtime;
}  // namespace lk

// How a door finds its state when its view is shown.
enum class DoorStart {
  Holder,       // nothing: the clip that holds the door plays or restores it
  OpenControl,  // open when its open flag is set; otherwise its open control waits for a tap
  Restore,      // open when `flag` is set (the play screen opened it with the items or the key)
  Guarded,      // open when `guard` is set; otherwise, once `trigger` is set, sets `guard` and opens
};

// doors.house: `door CLIP number=N item=ITEM start=RULE view=VIEW ...`.
struct DoorRow {
  std::string definition;  // "Door3": the clip, or the name a door clip of another class runs as
  std::string timeline;    // the definition whose labels it plays (the clip itself unless told)
  int number = 0;          // names the flags `door<N>_close`, `door<N>_again`, `door<N>_open`
  std::string item;        // the item that lies inside (its picture's instance name)
  DoorStart start = DoorStart::Holder;
  std::string flag;        // Restore: the flag that says the door was opened
  std::string trigger;     // Guarded: the flag that opens it the first time
  std::string guard;       // Guarded: set before that first opening, so that it plays once
  std::string keyTurn;     // the label where a key sequence plays "key" (door 6); "" for none
  std::string unlockBefore = "a3";  // the opening gives input back one frame before this label
  std::string inside;      // the clip that holds the door, where there is one
  std::string view;
  std::string file;
  int line = 0;
};

// The room copy of a door: `copy CLIP door=CLIP start=holder|restore|guarded [flag=F] [hidesDials]`.
struct DoorCopyRow {
  std::string definition;  // "Door3Copy"
  std::string door;        // the door's definition
  DoorStart start = DoorStart::Holder;
  std::string flag;        // Restore: open once this is set
  bool hidesDials = false; // door 12's copy: the chest's wheels go once the lid opens
  std::string file;
  int line = 0;
};

struct House {
  std::vector<DoorRow> doors;
  std::vector<DoorCopyRow> doorCopies;

  const DoorRow* door(std::string_view definition) const;
  const DoorCopyRow* doorCopy(std::string_view definition) const;

  // Reads every table under the library's folder house/ and checks it against the library's
  // timelines and the state record. Throws lk::AssetError "FILE:LINE: fault".
  static House load(const lk::AssetLibrary& assets);
  // The rows of a doors.house text (named `file` in faults), checked the same way.
  static House fromDoorsText(const std::string& text, const std::string& file, const lk::AssetLibrary& assets);
};

// The house of a runtime, read from its assets on the first ask; a fault there is reported to the
// runtime once and leaves an empty house.
const House& house(lk::Runtime& rt);
const House& house(const lk::DisplayObject& anyObjectOnStage);
