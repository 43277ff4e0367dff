// Door 2, the hall wardrobe: its closed face carries a letter box for each letter of its word. The
// word of its `word` row in house/locks.house, once that row's clue is set, opens it; from then on it
// is an ordinary door (the door state machine with door 2's row), restored open or closed.
//
// Frame 1: the lock face, boxes `txt1`, `txt2`... Frames 2-23: door 2 ("a2", "a3", "a4", "a5"), the paper
// `paper2`, the controls `d2close` and `d2again`. The room copy `LetterLockDoorMirror` is a DoorMirror.
#pragma once

#include <string_view>

#include "scene/Door.h"

struct WordLockRow;

namespace lk {
class TextBox;
struct Event;
}  // namespace lk

class LetterLockDoor : public Door {
 public:
  static void describe(lk::ClassSpec<LetterLockDoor>& c);
  static constexpr double kOpenDelayMs = 500;

  LetterLockDoor() : Door("Door2") {}

  // The letters typed so far, one per box, a space for an empty box.
  std::string typed() const;
  // The box with the keyboard, 0 when none has it.
  int focused() const;

 private:
  void onLockFrame();
  void armFace();
  void boxFocused(lk::Event& e);
  void boxChanged(lk::Event& e);
  void stepBack(lk::Event& e);
  void stepBackIntoLastLetter();
  void checkWord();
  lk::TextBox* box(int n) const;
  int boxNumber(const lk::DisplayObject* o) const;
  // Its row's letters: as many boxes as the word has (none before the row is found).
  int boxes() const { return word_ ? static_cast<int>(word_->word.size()) : 0; }
  bool armed_ = false;
  const WordLockRow* word_ = nullptr;
};
