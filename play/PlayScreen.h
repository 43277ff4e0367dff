// The play screen `games`: the house, its views and bars. It stands on ScreenFlow's "game" frame.
#pragma once

#include "class_registry.h"

class PlayScreen : public lk::Clip {
 public:
  static void describe(lk::ClassSpec<PlayScreen>& c);
  // The player escaped: the congratulations screen follows.
  void callCong();

 private:
  void init();
};
