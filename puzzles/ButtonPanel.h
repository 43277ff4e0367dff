// The kitchen's button panel in "f25": its `panel` row in house/locks.house names the one right button
// of d1, d2... (d4), its flag and the view it opens the way to ("f26"), half a second later (a timed
// move of the play screen, which waits while input is locked or an item close-up is open); any other
// button disarms the panel until the view is left. Each button rests on frame 1 and stays down on
// frame 2.
#pragma once

#include "class_registry.h"

struct ButtonPanelRow;

class ButtonPanel : public lk::Clip {
 public:
  static void describe(lk::ClassSpec<ButtonPanel>& c);
  static constexpr double kMoveDelayMs = 500;

 private:
  void arm();
  void buttonFun(lk::Event& tap);
  void disarm();
  lk::Clip* button(int num) const;
  int buttons() const;
  const ButtonPanelRow* row_ = nullptr;
};

// The panel's hatch as the kitchen shows it: closed on frame 1, open on frame 2.
// Open once the solved flag of the panel it copies (its `panelcopy` row) is set.
class ButtonPanelMirror : public lk::Clip {
 public:
  static void describe(lk::ClassSpec<ButtonPanelMirror>& c);

 private:
  void closed();
  void open();
};
