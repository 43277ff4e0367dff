// The seventeen doors, cabinets, drawers and boxes of the house: one state machine, one row each in
// assets/house/doors.house, found by the clip definition's name ("Door3").
//
// Every door timeline has "a2" (the opening starts), "a3" (the open still), "a4" (the closing starts,
// right after "a3") and "a5" (the closed still); door 6 also "a6", where its key sequence starts. The
// door plays the frames of its own labels. Its children: the item's picture named by the item key, the
// close control `d<N>close`, the open-again control `d<N>again`, and for the doors that open
// themselves the open control `d<N>open`.
//
// A holder that opens its door (the colour cabinet, the symbol lock...) plays it from "a2" the first time
// and later sends it to "a3" and stops it there; the door's own "a3" action then restores a door that the
// player had closed.
#pragma once

#include <string>
#include <string_view>

#include "class_registry.h"
#include "state/House.h"

class Door : public lk::Clip {
 public:
  static void describe(lk::ClassSpec<Door>& c);
  Door() = default;

  const DoorRow* row() const { return row_; }

  // Taps on the controls.
  void closeFun();
  void againFun();
  void openFun();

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
  // The frames of the door's labels, looked up once in its own timeline.
  struct Frames {
    int a2 = 0, a3 = 0, a4 = 0, a5 = 0;
    int keySequence = 0;  // "a6", 0 for none
    int keyTurn = 0;      // plays "key"
    int openUnlock = 0;   // input back during the opening
    int closeUnlock = 0;  // input back during the closing, one frame before "a5"
  };
  const DoorRow* row_ = nullptr;
  Frames frames_;
  std::string_view rowDefinition_;
};
