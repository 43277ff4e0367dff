#include "puzzles/ButtonPanel.h"

#include <string>

#include "state/House.h"
#include "state/MyVar.h"
#include "play/PlayScreenAccess.h"
#include "runtime.h"

void ButtonPanel::describe(lk::ClassSpec<ButtonPanel>& c) {
  c.frame(1, &ButtonPanel::arm);
}

lk::Clip* ButtonPanel::button(int num) const {
  return childAs<lk::Clip>("d" + std::to_string(num));
}

int ButtonPanel::buttons() const {
  return row_ ? row_->buttons : 0;
}

void ButtonPanel::arm() {
  stop();
  if (!row_ && definition()) row_ = house(*this).panel(definition()->name);
  if (!row_) {
    // The house's load holds every ButtonPanel to a row; one made from an unchecked library stays inert.
    if (runtime() && definition())
      runtime()->reportFault("clip '" + definition()->name + "' (class ButtonPanel) has no panel row in house/locks.house");
    return;
  }
  if (myVar(*this).isSet(row_->solved)) {
    // The last step: the move removes this panel.
    playScreenAbove(*this).moveWhenUnlocked(row_->then);
    return;
  }
  for (int num = 1; num <= buttons(); ++num) {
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
  for (int n = 1; n <= buttons() && !num; ++n)
    if (button(n) == tap.handledBy) num = n;
  if (!num) return;
  PlayScreenAccess screen = playScreenAbove(*this);
  screen.playSound("num sound");
  lk::Clip* pressed = button(num);
  pressed->showFrame(2);
  pressed->off(lk::EventType::Tap, this, &ButtonPanel::buttonFun);
  pressed->setHandCursor(false);
  if (num != row_->right) {
    disarm();
    return;
  }
  myVar(*this).raise(row_->solved);
  // The delay is the panel's own: leaving its view ends it, and the flag takes the next visit on.
  if (lk::Runtime* rt = runtime())
    rt->timers().delay(this, kMoveDelayMs, [screen, then = row_->then] { screen.moveWhenUnlocked(then); });
}

void ButtonPanel::disarm() {
  for (int num = 1; num <= buttons(); ++num) {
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
  const ButtonPanelRow* panel = definition() ? house(*this).panelOfCopy(definition()->name) : nullptr;
  if (panel && myVar(*this).isSet(panel->solved)) showFrame(2);
}

void ButtonPanelMirror::open() {
  stop();
}
