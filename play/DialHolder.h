// What a holder of combination dials (the play screen) and its dials ask of each other. Each side knows
// the other only through these, so the play screen needs no puzzle header.
#pragma once

// Whatever holds dials: called at each stop, after the dial has stopped there.
class DialHolder {
 public:
  virtual ~DialHolder() = default;
  virtual void check_Fun() = 0;
};

// A dial as its holder drives it.
class HeldDial {
 public:
  virtual ~HeldDial() = default;
  // Arming: the tap counter back to 0, the dial at rest.
  virtual void resetTurns() = 0;
  // The holder's tap rule after its sound: the next turn, wrapping after the last position.
  virtual void startNextTurn() = 0;
};
