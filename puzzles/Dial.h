// One wheel of a combination lock. The holder (the dial's parent) listens for taps and starts turns;
// the dial animates to the next position, locks the play screen's input while it turns and asks the
// holder to check the combination each time it stops on a position other than the rest.
//
// Position p (1..P) rests on frame 1 (p = 1) or on the stop labelled "a<p>"; turn k starts at "b<k>" and
// carries the dial from position k to k + 1, the last one back to rest. The frames of each variant are
// in a table keyed by the clip definition's name.
#pragma once

#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "class_registry.h"
#include "play/DialHolder.h"
#include "play/PlayScreenAccess.h"

struct DialFrames {
  std::string_view definition;
  int positions;             // P, 4 or 10
  std::vector<int> stops;    // "a2".."aP"
  std::vector<int> turns;    // "b1".."bP"
  std::vector<int> unlocks;  // input on again, one frame before a stop (and before the last frame)
  int lastFrame;             // the last turn ends here and the dial returns to rest
};

// Every dial variant of the house.
std::span<const DialFrames> dialVariants();
const DialFrames* findDialVariant(std::string_view definition);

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

 private:
  void onFrame();
  const DialFrames* frames_ = nullptr;
};
