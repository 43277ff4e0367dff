#include "puzzles/LetterLockDoor.h"

#include <cctype>
#include <string>

#include "state/House.h"
#include "state/MyVar.h"
#include "runtime.h"
#include "text_box.h"

void LetterLockDoor::describe(lk::ClassSpec<LetterLockDoor>& c) {
  c.everyFrame(&LetterLockDoor::onLockFrame);
  c.field("typed", &LetterLockDoor::typed);
  c.field("focused", &LetterLockDoor::focused);
  c.label("a3");
}

lk::TextBox* LetterLockDoor::box(int n) const {
  return childAs<lk::TextBox>("txt" + std::to_string(n));
}

int LetterLockDoor::boxNumber(const lk::DisplayObject* o) const {
  for (int n = 1; n <= boxes(); ++n)
    if (o && box(n) == o) return n;
  return 0;
}

std::string LetterLockDoor::typed() const {
  std::string letters;
  for (int n = 1; n <= boxes(); ++n) {
    lk::TextBox* b = box(n);
    letters += b && !b->text().empty() ? b->text() : " ";
  }
  return letters;
}

int LetterLockDoor::focused() const {
  return runtime() ? boxNumber(runtime()->focus()) : 0;
}

void LetterLockDoor::onLockFrame() {
  if (!word_ && definition()) {
    word_ = house(*this).wordLock(definition()->name);
    // The house's load holds every LetterLockDoor to a row; one made from an unchecked library stays shut.
    if (!word_ && runtime()) runtime()->reportFault("clip '" + definition()->name + "' (class LetterLockDoor) has no word row in house/locks.house");
  }
  const int frame = shownFrame();
  if (frame != 1) armed_ = false;
  Door::onFrame();  // stops at 1; the door's own steps from 2 on
  if (frame == 1 && shownFrame() == 1 && word_) {
    if (myVar(*this).isSet(word_->solved))
      showFrame("a3");
    else
      armFace();
  }
}

void LetterLockDoor::armFace() {
  if (armed_) return;
  armed_ = true;
  for (int n = 1; n <= boxes(); ++n) {
    lk::TextBox* b = box(n);
    if (!b) {
      if (runtime()) runtime()->reportFault("LetterLockDoor has no box 'txt" + std::to_string(n) + "'");
      continue;
    }
    b->setAllowedChars("A-Z");
    b->setMaxChars(1);
    b->setTabOrder(n);
    b->setText("");
    b->setTakesInput(true);
    b->on(lk::EventType::Change, this, &LetterLockDoor::boxChanged);
    b->on(lk::EventType::FocusIn, this, &LetterLockDoor::boxFocused);
    b->on(lk::EventType::DeleteWhenEmpty, this, &LetterLockDoor::stepBack);
  }
  // The first box takes the keyboard at once (on a phone, the soft keyboard comes up with it).
  if (runtime()) {
    runtime()->setFocus(box(1));
    runtime()->app().on(lk::EventType::DeleteKey, this, &LetterLockDoor::stepBackIntoLastLetter);
  }
}

void LetterLockDoor::boxFocused(lk::Event& e) {
  // Tapping a filled box erases its letter for retyping.
  if (auto* b = dynamic_cast<lk::TextBox*>(e.handledBy)) b->setText("");
}

void LetterLockDoor::boxChanged(lk::Event& e) {
  const int changed = boxNumber(e.handledBy);
  if (!changed || !runtime()) return;
  auto empty = [this](int n) {
    lk::TextBox* b = box(n);
    return b && b->text().empty();
  };
  lk::TextBox* next = nullptr;
  for (int n = changed; n <= boxes() && !next; ++n)
    if (empty(n)) next = box(n);
  for (int n = 1; n <= boxes() && !next; ++n)
    if (empty(n)) next = box(n);
  runtime()->setFocus(next);
  checkWord();
}

void LetterLockDoor::stepBack(lk::Event& e) {
  // Backspace in an empty box goes back to the box before and erases its letter there, as a phone's
  // code fields do.
  const int n = boxNumber(e.handledBy);
  if (n > 1 && runtime()) runtime()->setFocus(box(n - 1));
}

void LetterLockDoor::stepBackIntoLastLetter() {
  // Backspace once the keyboard has gone (the boxes full, or a tap elsewhere): back into the last letter
  // to correct it, where a finger could tap that box.
  lk::Runtime* rt = runtime();
  if (!rt || rt->focus()) return;
  for (int n = boxes(); n >= 1; --n) {
    lk::TextBox* b = box(n);
    if (!b || b->text().empty()) continue;
    if (rt->wouldTakeTap(*b)) rt->setFocus(b);
    return;
  }
}

void LetterLockDoor::checkWord() {
  MyVar& vars = myVar(*this);
  std::string word;
  for (int n = 1; n <= boxes(); ++n) {
    lk::TextBox* b = box(n);
    if (!b || b->text().size() != 1) return;
    word += static_cast<char>(std::toupper(static_cast<unsigned char>(b->text()[0])));
  }
  if (!word_ || word != word_->word || !vars.isSet(word_->clue)) return;  // a failed try stays silent
  vars.raise(word_->solved);
  for (int n = 1; n <= boxes(); ++n) {
    lk::TextBox* b = box(n);
    b->setTakesInput(false);
    b->off(lk::EventType::Change, this, &LetterLockDoor::boxChanged);
    b->off(lk::EventType::FocusIn, this, &LetterLockDoor::boxFocused);
    b->off(lk::EventType::DeleteWhenEmpty, this, &LetterLockDoor::stepBack);
  }
  if (runtime()) {
    runtime()->app().off(lk::EventType::DeleteKey, this, &LetterLockDoor::stepBackIntoLastLetter);
    runtime()->setFocus(nullptr);
    // The delay dies with this clip: leaving the view within it leaves the door to open at "a3" next time.
    runtime()->timers().delay(this, kOpenDelayMs, [this] { playFrom(2); });
  }
}
