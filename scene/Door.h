// The seventeen doors, cabinets, drawers and boxes of the house: one state machine, one table row each.
//
// Every door timeline has "a2" (the opening starts), "a3" (the open still), "a4" = "a3" + 1 (the closing
// starts) and "a5" (the closed still, its last frame); door 6 also "a6", where its key turns first. The
// row of a door is found by its clip definition's name ("Door3"). The door's children: the item's
// picture named by the item key, the close control `d<N>close`, the open-again control `d<N>again`, and
// for the doors that open themselves the open control `d<N>open`.
//
// A holder that opens its door (the colour cabinet, the symbol lock...) plays it from "a2" the first time
// and later sends it to "a3" and stops it there; the door's own "a3" action then restores a door that the
// player had closed.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "class_registry.h"

// How a door finds its state when its view is shown (frame 1).
enum class DoorStart {
  Holder,       // nothing: the clip that holds the door plays or restores it
  OpenControl,  // open when its open flag is set; otherwise its open control waits for a tap
  Restore,      // open when `restore` is set (the play screen opened it with the items or the key)
  Guarded,      // open when `guard` is set; otherwise, once `trigger` is set, sets `guard` and opens
};

struct DoorRow {
  std::string_view definition;  // "Door3"
  int number;                   // names the flags `door<N>_close`, `door<N>_again`, `door<N>_open`
  std::string_view item;        // item key of what lies inside
  DoorStart start;
  const char* restore = nullptr;  // Restore: the flag that says the door was opened
  const char* trigger = nullptr;  // Guarded: the flag that opens it the first time
  const char* guard = nullptr;    // Guarded: set before that first opening, so that it plays once
  int a2, e1, a3, a5;             // "a4" is a3 + 1; e1 unlocks input during the opening
  int e2;                         // unlocks input during the closing
  int a6 = 0;                     // the key sequence's start (door 6), 0 for none
  int keySound = 0;               // the frame of the key sequence that plays "key"
  std::string_view inside;        // the clip that holds the door, where there is one
  std::string_view view;
};

std::span<const DoorRow> doorTable();
const DoorRow* findDoorRow(std::string_view definition);

class Door : public lk::Clip {
 public:
  static void describe(lk::ClassSpec<Door>& c);
  Door() = default;

  const DoorRow* row() const { return row_; }

  // Taps on the controls.
  void closeFun();
  void againFun();
  void openFun();
  // A tap on a door still locked (on its first frame, opened only from elsewhere): a brief rattle.
  void rattleFun();

 protected:
  // A clip of its own class that is also a door (the letter lock's) names its row's definition.
  explicit Door(std::string_view rowDefinition) : rowDefinition_(rowDefinition) {}
  void onFrame();

 private:
  void startRule();
  void openStill();
  void closedStill();
  bool* doorFlag(std::string_view ending) const;
  lk::DisplayObject* control(std::string_view ending) const;
  lk::DisplayObject* itemPicture() const;
  const DoorRow* row_ = nullptr;
  std::string_view rowDefinition_;
};
