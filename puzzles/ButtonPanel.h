// The kitchen's four-button panel in "f25": only the fourth button `d4` is right. It opens the way to
// the hatch "f26" half a second later (a timed move of the play screen, which waits while input is
// locked or an item close-up is open); any other button disarms the panel until the view is left.
// Each button rests on frame 1 and stays down on frame 2.
#pragma once

#include "class_registry.h"

class ButtonPanel : public lk::Clip {
 public:
  static void describe(lk::ClassSpec<ButtonPanel>& c);
  static constexpr int kButtons = 4;
  static constexpr int kRight = 4;
  static constexpr double kMoveDelayMs = 500;

 private:
  void arm();
  void buttonFun(lk::Event& tap);
  void disarm();
  lk::Clip* button(int num) const;
};

// The panel's hatch as the kitchen shows it: closed on frame 1, open on frame 2.
class ButtonPanelMirror : public lk::Clip {
 public:
  static void describe(lk::ClassSpec<ButtonPanelMirror>& c);

 private:
  void closed();
  void open();
};
