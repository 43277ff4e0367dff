#include "puzzles/ButtonPanel.h"

#include <string>

#include "state/MyVar.h"
#include "play/PlayScreenAccess.h"
#include "runtime.h"

void ButtonPanel::describe(lk::ClassSpec<ButtonPanel>& c) {
  c.frame(1, &ButtonPanel::arm);
}

lk::Clip* ButtonPanel::button(int num) const {
  return childAs<lk::Clip>("d" + std::to_string(num));
}

void ButtonPanel::arm() {
  stop();
  if (myVar(*this).opendoor) {
    // The last step: the move removes this panel.
    playScreenAbove(*this).moveWhenUnlocked("f26");
    return;
  }
  for (int num = 1; num <= kButtons; ++num) {
    lk::Clip* b = button(num);
    if (!b) continue;
    // A button's frames carry no action: left alone it would flicker between up and down.
    b->showFrame(1);
    b->setHandCursor(true);
    b->on(lk::EventType::Tap, this, &ButtonPanel::buttonFun);
  }
}

void ButtonPanel::buttonFun(lk::Event& tap) {
  int num = 0;
  for (int n = 1; n <= kButtons && !num; ++n)
    if (button(n) == tap.handledBy) num = n;
  if (!num) return;
  PlayScreenAccess screen = playScreenAbove(*this);
  screen.playSound("num sound");
  lk::Clip* pressed = button(num);
  pressed->showFrame(2);
  pressed->off(lk::EventType::Tap, this, &ButtonPanel::buttonFun);
  pressed->setHandCursor(false);
  if (num != kRight) {
    disarm();
    return;
  }
  myVar(*this).opendoor = true;
  // The delay is the panel's own: leaving "f25" ends it, and the flag takes the next visit on to "f26".
  if (lk::Runtime* rt = runtime())
    rt->timers().delay(this, kMoveDelayMs, [screen] { screen.moveWhenUnlocked("f26"); });
}

void ButtonPanel::disarm() {
  for (int num = 1; num <= kButtons; ++num) {
    if (lk::Clip* b = button(num)) {
      b->off(lk::EventType::Tap, this, &ButtonPanel::buttonFun);
      b->setHandCursor(false);
    }
  }
}

void ButtonPanelMirror::describe(lk::ClassSpec<ButtonPanelMirror>& c) {
  c.frame(1, &ButtonPanelMirror::closed);
  c.frame(2, &ButtonPanelMirror::open);
}

void ButtonPanelMirror::closed() {
  stop();
  setTakesInput(false);
  setChildrenTakeInput(false);
  if (myVar(*this).opendoor) showFrame(2);
}

void ButtonPanelMirror::open() {
  stop();
}
