// The framed board of the study: pairs of pictures, linked by dragging one end onto its partner
// with a rubber-band line. Pixels decide a link, not boxes. The last link turns the board to its solved
// frame, where door 17 opens once.
//
// Frame 1: the ends `m1`..`mN` and `n1`..`nN`, the marks `s1`..`sN` and `a1`..`aN` (frame 2 once
// linked) and the line layer `ln`. Frame 2: door 17 `d`. The timeline's ends say how many pairs there are.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "class_registry.h"
#include "geom.h"

class LinkBoard : public lk::Clip {
 public:
  static void describe(lk::ClassSpec<LinkBoard>& c);
  // The number of pairs the timeline draws (its ends m1, m2...); a fault when its ends and marks disagree.
  static int pairsOf(const lk::ClipDefinition& def, std::string* fault);

  bool dragged = false;
  int count = 0;

 private:
  struct End {
    std::weak_ptr<lk::DisplayObject> object;
    lk::Point rest;
    int stackingPlace = 0;
  };
  void arm();
  void solvedFrame();
  void press(lk::Event& e);
  void release();
  void redrawLines();
  void putBack(lk::DisplayObject& end);
  lk::DisplayObject* end(const End& e) const;
  End* endFor(const lk::DisplayObject* object);
  End* endTakenBy(const lk::DisplayObject* object);  // an end, or the end a pressed mark stands for
  void listenOnPair(int s, bool on);                 // presses on the pair's ends and marks

  int pairs() const { return static_cast<int>(m_.size()); }

  std::vector<End> m_, n_;
  std::vector<int> linked_;  // the pair's M end is linked
  std::weak_ptr<lk::DisplayObject> held_;
  bool armed_ = false;
};

// The room's view-only copy: unsolved, or solved with door 17's copy.
class LinkBoardMirror : public lk::Clip {
 public:
  static void describe(lk::ClassSpec<LinkBoardMirror>& c);

 private:
  void board();
  void solvedFrame();
};

// The solved frame of either clip: door `d` opens the first time, later shows open.
void showLinkBoardDoor(lk::Clip& board);
