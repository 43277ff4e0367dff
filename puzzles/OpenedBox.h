// The boxes that a whole set of items opens: the play screen's check sends them to frame 2 half a
// second after the last item, and their own flag restores them there.
//
//   LeafBox    "f24": five leaf slots `d1`..`d5` over the drop area `hit`; open, `icon2` to take
//   IconPanel  "f31" and its room copy in "main": three icon slots `d1`..`d3`; open, door 11 `d`, which
//              swings open once in the game (`ss1`), in whichever of the two shows frame 2 first
#pragma once

#include "class_registry.h"

class LeafBox : public lk::Clip {
 public:
  static void describe(lk::ClassSpec<LeafBox>& c);

 private:
  void closed();
  void open();
};

class IconPanel : public lk::Clip {
 public:
  static void describe(lk::ClassSpec<IconPanel>& c);

 private:
  void closed();
  void open();
};
