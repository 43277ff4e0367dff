// The three dial locks of the house (the colour lock, the number lock on door 4, the symbol lock on
// door 10): one class, one row each in assets/house/locks.house. A lock listens for taps on its dials `d1`..`d3`, turns them
// by the tap rule and, at each stop, compares their labels with its code; once its clue has been seen
// the code sets the solved flag, freezes the dials and half a second later turns the lock to its solved
// frame, where its door opens once and afterwards rests open (or closed, by the door's own flags).
//
// A row either holds the dials, or the solved frame with the door, or both: the colour lock's dials
// (`ColourLock`) stand on the first frame of the cabinet (`ColourCabinet`), whose second frame is door 1.
#pragma once

#include "class_registry.h"
#include "events.h"
#include "play/DialHolder.h"
#include "state/House.h"

class DialLock : public lk::Clip, public DialHolder {
 public:
  static void describe(lk::ClassSpec<DialLock>& c);

  void check_Fun() override;
  const DialLockRow* row() const { return row_; }

 private:
  void onFrame();
  void lockFace();
  void solvedFrame();
  void tapFun(lk::Event& tap);
  void turnToSolved(bool opening);
  bool find();
  const DialLockRow* row_ = nullptr;
  bool opening_ = false;  // frame 2 reached from the delayed step, not by a visit
};

// The room copy of a lock (`SymbolLockMirror`, `NumberLockDoorMirror`): its dials rest and take no
// taps; once the lock is solved it shows its door copy, which plays the opening if the lock's guard says
// that no clip has shown it yet.
class DialLockMirror : public lk::Clip {
 public:
  static void describe(lk::ClassSpec<DialLockMirror>& c);

 private:
  void lockFace();
  void solvedFrame();
  bool find();
  const DialLockRow* lock_ = nullptr;
};
