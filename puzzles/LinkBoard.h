// The framed board of the study: six pairs of pictures, linked by dragging one end onto its partner
// with a rubber-band line. Pixels decide a link, not boxes. The sixth link turns the board to its solved
// frame, where door 17 opens once.
//
// Frame 1: the ends `m1`..`m6` and `n1`..`n6`, the marks `s1`..`s6` and `a1`..`a6` (frame 2 once
// linked) and the line layer `ln`. Frame 2: door 17 `d`.
#pragma once

#include <array>
#include <memory>

#include "class_registry.h"
#include "geom.h"

class LinkBoard : public lk::Clip {
 public:
  static void describe(lk::ClassSpec<LinkBoard>& c);
  static constexpr int kPairs = 6;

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

  std::array<End, kPairs> m_{}, n_{};
  std::array<int, kPairs> linked_{};  // the pair's M end is linked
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
