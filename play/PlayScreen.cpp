#include "play/PlayScreen.h"

void PlayScreen::describe(lk::ClassSpec<PlayScreen>& c) {
  c.frame(1, &PlayScreen::init);
  c.call("callCong", &PlayScreen::callCong);
}

void PlayScreen::init() { stop(); }

void PlayScreen::callCong() {
  if (auto* flow = dynamic_cast<lk::Clip*>(parent())) flow->gotoAndStop("cong");
}
