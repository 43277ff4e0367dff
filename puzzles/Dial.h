// One wheel of a combination lock. The holder (the dial's parent) listens for taps and starts turns;
// the dial animates to the next position, locks the play screen's input while it turns and asks the
// holder to check the combination each time it stops on a position other than the rest.
//
// Everything is read from the timeline's own labels: position p (1..P) rests on frame 1 (p = 1) or on
// the stop labelled "a<p>"; turn k starts at "b<k>" and carries the dial from position k to k + 1. A
// turn locks input at its first frame and gives it back one frame before the stop it ends on. The
// last turn ends on the timeline's last frame, back at rest: labelled "a1", it locks input like the
// others; unlabelled, it runs with input on (the wrap of a four-position wheel).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "class_registry.h"
#include "play/DialHolder.h"
#include "play/PlayScreenAccess.h"

struct DialFrames {
  int positions = 0;         // P: the number of turns
  std::vector<int> stops;    // "a2".."aP"
  std::vector<int> turns;    // "b1".."bP"
  std::vector<int> unlocks;  // input on again, one frame before the stop each locked turn ends on
  int lastFrame = 0;         // the last turn ends here and the dial returns to rest
  bool lastTurnLocked = false;

  // The frames of a Dial timeline; on a fault (a missing or misplaced label) *fault says it and the
  // frames are not to be used.
  static DialFrames read(const lk::ClipDefinition& def, std::string* fault);
};

class Dial : public lk::Clip, public HeldDial {
 public:
  static void describe(lk::ClassSpec<Dial>& c);

  // The holder's tap counter: the number of the turn last started, 0 at rest after arming.
  int count = 0;

  void resetTurns() override { count = 0; }
  // The holder's tap rule after its sound: the next turn, wrapping after P.
  void startNextTurn() override;

  // Where the dial finds the play screen whose input it locks; tests put a stand-in here.
  std::function<PlayScreenAccess(const lk::DisplayObject&)> findPlayScreen = playScreenAbove;

  // The frames read from this dial's timeline (none before it is on stage).
  const DialFrames& frames() const { return frames_; }

 private:
  void onFrame();
  DialFrames frames_;
  bool read_ = false;
};
