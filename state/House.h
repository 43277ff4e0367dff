// The house as data: the tables of assets/house/*.house, read at start-up and checked against the
// timelines and the state record, so that a row naming a clip, label, flag or view that does not
// exist stops start-up with `FILE:LINE: fault`. One House per runtime, kept as one of its services.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "state/HouseItems.h"
#include "state/MyVar.h"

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

// The room copy of a door: `copy CLIP door=CLIP start=holder|restore|guarded [flag=F] [hidesDials=LOCK]`.
struct DoorCopyRow {
  std::string definition;  // "Door3Copy"
  std::string door;        // the door's definition
  DoorStart start = DoorStart::Holder;
  std::string flag;        // Restore: open once this is set
  std::string hidesDials;  // a view lock whose dials go once the lid opens (door 12's copy); "": none
  std::string file;
  int line = 0;
};

// locks.house: `lock CLIP [code=L1,L2,L3] clue=FLAG[,FLAG...] solved=FLAG [door=CHILD] [guard=FLAG]
// [usesUp=ICON] [then=VIEW]`. A lock is a clip of class DialLock, or a view whose dials stand on the
// play screen itself (then=VIEW: where the solved lock leads).
struct DialLockRow {
  std::string definition;          // "SymbolLock", or the view "f35"
  std::vector<std::string> code;   // the labels of d1, d2... that open it; none: the clip has no dials
  std::vector<std::string> clues;  // the code counts only once all of these are set
  std::string solved;              // set at the solving stop
  std::string door;                // the door on frame 2; "": the parent clip turns instead
  std::string guard;               // set by the door's first opening
  std::string usesUp;              // the bar icon that leaves at the solving stop
  std::string then;                // a view lock: the view it leads to once solved
  std::string file;
  int line = 0;

  // The instance name of dial i (0-based): d1, d2...
  static std::string dialName(std::size_t i) { return "d" + std::to_string(i + 1); }
  // The one combination rule: not solved yet, every clue seen, and dial i resting on code[i].
  template <class DialLabel>
  bool opensWith(const MyVar& record, DialLabel dialLabel) const;
};

// The room copy of a lock: `lockcopy CLIP lock=CLIP`.
struct DialLockCopyRow {
  std::string definition;
  std::string lock;
};

// `word CLIP word=LETTERS clue=FLAG solved=FLAG`: a letter lock (class LetterLockDoor) with one box
// txt1, txt2... on its frame 1 for each letter; the word opens it once the clue is set.
struct WordLockRow {
  std::string definition;
  std::string word;    // A to Z, as typed into the boxes
  std::string clue;
  std::string solved;
};

// `panel CLIP right=BUTTON solved=FLAG then=VIEW`: a button panel (class ButtonPanel) whose buttons d1,
// d2... stand on its frame 1; only `right` opens it, and the solved panel leads to VIEW.
struct ButtonPanelRow {
  std::string definition;
  int buttons = 0;  // d1 to d<buttons>
  int right = 0;    // the number of the button that opens it
  std::string solved;
  std::string then;
};

// `panelcopy CLIP panel=CLIP`: the panel's copy in a room (class ButtonPanelMirror), open once solved.
struct ButtonPanelCopyRow {
  std::string definition;
  std::string panel;
};

// views.house: `view LABEL kind=room|closeup|item|closebutton [left=V] [right=V] [back=V] [clue=FLAG]`.
enum class ViewKind {
  Room,         // walked by the side arrows and horizontal swipes
  CloseUp,      // left by the down arrow or an upward swipe, to `back`
  ItemCloseUp,  // opened from a bar icon, left by `closebtn` to the view it was opened from
  CloseButton,  // left by `closebtn1` only, to `back`
};

struct ViewRow {
  std::string label;  // the play screen's frame label
  ViewKind kind = ViewKind::CloseUp;
  std::string left;   // where the left arrow leads (rooms); "" for no arrow
  std::string right;  // where the right arrow leads (rooms)
  std::string back;   // where the down arrow (a close-up) or `closebtn1` leads
  std::string clue;   // set on every arrival: seeing the view is enough; "" for none
  std::string file;
  int line = 0;
};

// `hotspot NAME room=VIEW [gate=FLAG] target=VIEW`: a tappable child of the play screen in a room.
struct HotspotRow {
  std::string name;
  std::string room;
  std::string gate;    // once set, the tap does nothing; "": it always opens
  std::string target;
  std::string file;
  int line = 0;
};

// One house file's text and the name its faults give it.
struct HouseText {
  std::string text;
  std::string file;
};

struct House {
  std::vector<ViewRow> views;  // in file order
  std::vector<HotspotRow> hotspots;
  std::vector<std::string> icons;  // every icon the bar can hold, in the bar's fixed order
  std::vector<ItemRow> items;
  std::vector<ItemCloseUp> closeUps;
  std::vector<DropRule> drops;
  std::vector<SetCheck> sets;
  std::vector<DoorRow> doors;
  std::vector<DoorCopyRow> doorCopies;
  std::vector<DialLockRow> locks;
  std::vector<DialLockCopyRow> lockCopies;
  std::vector<WordLockRow> wordLocks;
  std::vector<ButtonPanelRow> panels;
  std::vector<ButtonPanelCopyRow> panelCopies;

  const DialLockRow* lock(std::string_view definition) const;
  const DialLockCopyRow* lockCopy(std::string_view definition) const;
  const WordLockRow* wordLock(std::string_view definition) const;
  const ButtonPanelRow* panel(std::string_view definition) const;
  // The panel whose copy `definition` is; nullptr when it is none.
  const ButtonPanelRow* panelOfCopy(std::string_view definition) const;

  const ViewRow* view(std::string_view label) const;
  const HotspotRow* hotspot(std::string_view name) const;

  const DoorRow* door(std::string_view definition) const;
  const DoorCopyRow* doorCopy(std::string_view definition) const;

  bool hasIcon(std::string_view icon) const;
  // The row of an item key; nullptr for a key that is not an item.
  const ItemRow* item(std::string_view key) const;
  // The close-up shown in a view; nullptr when the view is not an item close-up.
  const ItemCloseUp* closeUpAt(std::string_view view) const;
  // The close-up an icon opens; nullptr for an icon that is dragged instead.
  const ItemCloseUp* closeUpOpenedBy(std::string_view icon) const;
  // The drop rule of a view; nullptr for a view that takes no items.
  const DropRule* dropAt(std::string_view view) const;
  const SetCheck* set(std::string_view name) const;

  // Reads every table under the library's folder house/ and checks it against the library's
  // timelines and the state record. Throws lk::AssetError "FILE:LINE: fault".
  static House load(const lk::AssetLibrary& assets);
  // The rows of items.house, drops.house, doors.house and locks.house texts, checked the same way and
  // against each other (a door's item, a drop's icons). A file left empty holds no rows.
  static House fromFiles(const HouseText& items, const HouseText& drops, const HouseText& doors,
                         const HouseText& locks, const lk::AssetLibrary& assets);
  // The rows of a doors.house and a locks.house text (named as given in faults), checked the same way.
  static House fromText(const std::string& doorsText, const std::string& doorsFile, const std::string& locksText,
                        const std::string& locksFile, const lk::AssetLibrary& assets);
  // The rows of a views.house text into `house`, checked against the play screen's timeline and the
  // record (state/HouseViews.cpp).
  static void readViews(House& house, const std::string& text, const std::string& file,
                        const lk::AssetLibrary& assets);
  // Every label of the play screen's timeline has its view row: a frame without would neither stop
  // nor set up. Throws lk::AssetError at the play screen's clip.
  void everyViewHasARow(const lk::AssetLibrary& assets) const;
  // The item close-up views and the closeup rows are the same views. Throws lk::AssetError at the row.
  void everyItemCloseUpHasARow() const;
};

// The house of a runtime, read from its assets on the first ask; a fault there is reported to the
// runtime once and leaves an empty house.
const House& house(lk::Runtime& rt);
const House& house(const lk::DisplayObject& anyObjectOnStage);

template <class DialLabel>
bool DialLockRow::opensWith(const MyVar& record, DialLabel dialLabel) const {
  if (code.empty() || record.isSet(solved)) return false;
  for (const std::string& clue : clues)
    if (!record.isSet(clue)) return false;
  for (std::size_t i = 0; i < code.size(); ++i)
    if (dialLabel(dialName(i)) != code[i]) return false;
  return true;
}
