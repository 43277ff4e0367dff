// The inventory bar `speedControl`: the row of picked-up item icons along the bottom of the play screen.
//
// The bar owns one icon clip per item (the house's icon rows, house/items.house); an icon is in the row while it is in
// andInvArray. Four slots are visible at x = 100..400 (bar coordinates, y = values); icons that stand
// outside them are clipped away, drawing and input alike. The bar is a child of PlayScreen and reaches
// its siblings `Larrow`, `Rarrow` and `refInvMc` through its parent.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "class_registry.h"
#include "scheduler.h"

class InventoryBar : public lk::Clip {
 public:
  static void describe(lk::ClassSpec<InventoryBar>& c);

  // The part of the bar (its own coordinates) where icons can be seen and pressed: the four slots.
  static constexpr lk::Rect kSlotWindow{55, 0, 390, 80};
  // A slot around an icon's origin: all of it takes the icon's press, not only the drawn pixels (a
  // walking stick is a thin stroke in a wide slot).
  static constexpr lk::Rect kIconSlot{-45, -25, 90, 70};

  // Start-up, called by PlayScreen in this order. prepareIcons hides every icon, makes it a button whose
  // children take no input, records its initInd and wires its press; it empties the row.
  void prepareIcons();
  // Shows the bar, copies refInvMc's place and scale, dims the arrows and wires them (a held arrow wires
  // the frame tick until the slide ends).
  // helpBut is wired by PlayScreen itself.
  void setUp();
  // The escape: the row no longer scrolls.
  void stopScrolling();

  // Adds the icon at the right end of the row (the caller has made it visible).
  void andInvFunc(lk::DisplayObject* icon);
  // Takes the icon out of the row and closes the gap (the caller hides it). Unknown icons are ignored.
  void invSpliceFun(lk::DisplayObject* icon);
  void invArrangeFun();           // left-aligns the row
  void invRevArrangeFun();        // right-aligns the row
  void invResetFun(int index);    // moves the icons from index on one slot left
  void invLeftMoves();            // press on Larrow
  void invLeftStop();             // release over Larrow
  void invRightMoves();           // press on Rarrow
  void invRightStop();            // release over Rarrow
  void arrowLetGo();              // a press on an arrow ended off it (the slide runs on to its end)
  void invMoveFun();              // one scroll step, every frame tick while an arrow is held
  void bstartdrag(lk::Event& e);  // press on an icon: an item close-up icon opens its close-up, others drag
  void bstopdrag();               // the release anywhere while a drag is under way: the drop rules
  void delayFun();                // 1 ms after the release: the drag ends
  void Leave();                   // the icon back to its slot, the drag over
  // The drag ends at once, without a drop (the app lost the foreground, the game ended).
  void cancelDrag();
  bool dragging() const { return dragged_ != nullptr; }

  // Number of icons in the row (andInvArray without its placeholder).
  int heldCount() const { return static_cast<int>(andInvArray.size()) - 1; }
  std::vector<std::string> iconNamesLeftToRight() const;
  lk::DisplayObject* icon(std::string_view name) const;
  lk::DisplayObject* helpButton() const { return child("helpBut"); }
  // The icon's stacking place among the bar's children as taken by prepareIcons; -1 for a non-icon.
  int initInd(const lk::DisplayObject* icon) const;
  // A dragged icon must be seen outside the slots: lift its clip for the drag, restore it after.
  void unclipIcon(lk::DisplayObject* icon);
  void clipIcon(lk::DisplayObject* icon);

  // The row: entry 0 is a placeholder (nullptr) that is never drawn, moved or removed.
  std::vector<lk::DisplayObject*> andInvArray{nullptr};
  double values = 30;  // y of every icon in the row
  int invMoveNum = 0;  // 0 still, 1 sliding right (Larrow held), 2 sliding left (Rarrow held)
  lk::DisplayObject* curinvMc = nullptr;  // the icon pressed last
  lk::Point h;                            // its place in the bar when it was pressed
  lk::TimerId delayTime = 0;              // the pending end of the drag

 private:
  void init();
  void place(lk::DisplayObject* icon, double x);
  void setArrowsAlpha(double alpha);
  void setMoveNum(int n);
  void arrowPressed();           // remembers where the row stood, for the release's settle
  void settle(int direction);    // the release over an arrow: +1 the row went right, -1 left
  void glide();                  // one step of the glide to glideTo_
  void stopGlide();
  void listenToTicks(bool on);
  lk::DisplayObject* sibling(std::string_view name) const;
  void openItemCloseUp(lk::DisplayObject* icon);
  void startDrag(lk::DisplayObject* icon);
  // Where the row puts entry k: the icons stand 100 apart in list order, the dragged one included.
  double slotX(int k) const;
  void onDestroy() override;
  void homeAgain();  // the end of a missed drop's glide (or a press that cuts it short)

  std::map<const lk::DisplayObject*, int> initInd_;
  lk::DisplayObject* unclipped_ = nullptr;  // the icon being dragged, free of the slot window
  lk::DisplayObject* dragged_ = nullptr;    // follows the finger: the row does not move it
  lk::DisplayObject* returning_ = nullptr;  // a missed drop gliding home: nor this one
  bool missed_ = false;                     // the release just ended matched no drop rule
  bool scrollingStopped_ = false;           // the escape: the arrows slide nothing any more
  std::optional<double> glideTo_;  // where the first icon glides to after a release; none: no glide
  double pressFirstX_ = 0;         // the first icon's x when the arrow was pressed
  int heldArrow_ = 0;  // the arrow the finger went down on and has not lifted from: 1 left, 2 right
};
