// The house's items as data: house/items.house (the bar's icons, the items and how each is picked up,
// the item close-ups) and house/drops.house (what a dropped icon does in each view, and the sets that
// open a board once all their items are in). Held by House; read and checked by HouseItems.cpp.
#pragma once

#include <optional>
#include <string>
#include <vector>

// `item KEY icon=ICON grow=SCALE [y=Y] [frame=N]`: one item of the house and its pick-up.
struct ItemRow {
  std::string key;                 // also the instance name of the item's picture in its holder
  std::string taken;               // its flag: the key with the ending `_Taken`
  std::string icon;                // its icon in the inventory bar
  double growScale = 1;
  std::optional<double> targetY;   // in the holder's coordinates; the picture's own y when unset
  int pictureFrameBeforeGrow = 0;  // the picture (a clip) jumps to this frame before growing; 0: none
  std::string file;
  int line = 0;
};

// `closeup VIEW icon=ICON [also=ICON] [usedUp=FLAG] [once=FLAG] [after=marks|swap ...]`: an item
// close-up, opened by pressing its icon in the bar (which hides it and saves the view), left by
// `closebtn`, which decides whether the icon comes back and, when it does, what it shows.
struct ItemCloseUp {
  enum class After {
    Nothing,
    Marks,  // the icon shows the view's drop: its children named by the slots show the placed items,
            // and it turns to its frame 2 once the drop's set is complete (the box's leaves)
    Swap,   // once `swapWhen` is set, the icon gives way to `alsoOpenedBy` (the opened book)
  };

  std::string view;
  std::string icon;
  std::string alsoOpenedBy;  // a second icon that opens it, or empty
  std::string usedUp;        // once set, closing takes the icon out of the bar; empty: never
  std::string onceFlag;      // when set, the icon leaves the bar only the first time; empty: none
  After afterShown = After::Nothing;  // the icon rule applied when the icon comes back
  std::string swapWhen;      // Swap: the flag that makes the second icon take the first one's place
  std::string addedOnce;     // Swap: set when the second icon has gone into the bar, so that it goes once
  std::string removedOnce;   // Swap: set when the first icon has left the bar
  std::string file;
  int line = 0;
};

// Where a target plays from or stops at: a label of its timeline, or a frame number.
struct FramePlace {
  std::string label;  // "" for a frame number
  int frame = 0;
};

// `  item ICON flag=FLAG [slot=CHILD]` under a drop row: one icon the rule takes.
struct DropItem {
  std::string icon;  // the dragged icon, `Paper1`
  std::string flag;  // its placement flag, `paper1_hit`
  std::string slot;  // the target's slot child that shows it; empty: the target plays the rule's `play`
};

// `drop VIEW target=CHILD ready=first|LABEL area=hit|target sound=SOUND [play=PLACE] [set=NAME]`.
struct DropRule {
  std::string view;
  std::string target;      // the play screen's child the rule works on
  std::string readyLabel;  // the target must stand at this label; empty: on its frame 1
  bool onHit = true;       // the drop area is the target's `hit` child; otherwise the whole target
  std::string sound;
  FramePlace play;         // where the target plays from for an item without a slot
  std::vector<DropItem> items;
  std::string set;         // the set checked after every placement; empty: none
  std::string file;
  int line = 0;
};

// `set NAME needs=FLAG,FLAG... raises=FLAG play=PLACE|show=PLACE`.
struct SetCheck {
  std::string name;                // `checkfun1`
  std::vector<std::string> needs;  // every flag of the set
  std::string raises;              // the set's flag
  bool plays = true;               // 500 ms later the target plays from `at`; otherwise it stops there
  FramePlace at;
  std::string file;
  int line = 0;
};
