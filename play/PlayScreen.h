// The play screen `games`: the house. Frame 1 starts the game; every other frame is one view ("main" is
// frame 2, "fK" is frame K + 2), a row of house/views.house. It walks the rooms by arrows and swipes,
// opens close-ups from hotspots, keeps the play clock, opens the help menu, runs the dial lock of "f35",
// and locks input for animations.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "play/Wiring.h"
#include "class_registry.h"
#include "play/DialHolder.h"
#include "scheduler.h"

class HelpMenu;
class InventoryBar;
class PlayScreenHost;
struct DialLockRow;
struct ItemCloseUp;

class PlayScreen : public lk::Clip, public DialHolder, public ChildWiring<PlayScreen> {
 public:
  static void describe(lk::ClassSpec<PlayScreen>& c);

  // Swipe gesture: where the current touch began (whole stage pixels, as floating point so that no
  // touch position can overflow them), and the input lock.
  double fingerX = 0;
  double fingerY = 0;
  bool swipe = false;

  // Play clock.
  lk::TimerId gtime = 0;
  int32_t sec = 0;
  int32_t min = 0;
  std::string ssec;
  std::string smin;
  // The catalog category chosen last in the help menu, "1" to "4"; the list reads it.
  std::string str;
  // A timed move that came while the input lock was held or an item close-up was open waits until
  // neither holds.
  std::string pendingView;

  // Navigation.
  // One step a player can take from a view: the view it leads to and what is tapped (a path below the
  // play screen: "rightbtn", "m6", "downbtn", "speedControl.Box1").
  struct Way {
    std::string view;
    std::string tap;
  };
  // The ways from `view`, most likely first: the arrows' rooms, the close-ups its hotspots still open,
  // the way back, then the item close-ups the bar can open.
  std::vector<Way> waysOneStepFrom(std::string_view view) const;
  std::vector<std::string> viewsOneStepFrom(std::string_view view) const;
  void SwipeAndTap();
  void onTouchBegin(lk::Event& touch);
  void onTouchEnd(lk::Event& touch);
  void remov();
  void leftbtnFun();
  void rightbtnFun();
  void downbtnFun();
  // The arrow keys of a keyboard, as taps on the arrows.
  void arrowKey(lk::Event& key);
  // The input lock: one flag, not a counter; any EnabledFunc releases it.
  void DisabledFunc();
  void EnabledFunc();
  // Every timed move goes through here: at once when the screen is free, otherwise once it is.
  void moveWhenUnlocked(const std::string& view);
  bool timedMovesWait() const;
  void resumeTimedMove();
  // The help menu, one of its panels (sliding included) or the walkthrough covers the game.
  bool helpPanelUp() const;
  // The game is covered (the exit dialog, the help menu, the volume panel): a drag under way ends with
  // its icon back in the bar, and the field with the keyboard lets it go until the game runs again.
  void holdInput();
  void resumeInput();

  // Hotspots and close buttons. Every hotspot shares this handler; the tapped hotspot's row in
  // views.house decides its gate and target.
  void mcfun(lk::Event& tap);
  void closebtnfun();
  void closebtn1fun();
  void visfun1();  // the box icon shows how full the box is
  void visfun2();  // the open book replaces the closed one
  // The icon rules of an item close-up's row, applied when its icon comes back (house/items.house).
  void showMarks(const ItemCloseUp& closeUp);
  void swapIcons(const ItemCloseUp& closeUp);

  // The dial lock of a view whose wheels stand on the play screen ("f35"), a row of locks.house.
  void CLickFun(lk::Event& tap);
  void check_Fun() override;

  // The inventory bar `speedControl`.
  void andInvFunc(lk::DisplayObject* icon);
  void invSpliceFun(lk::DisplayObject* icon);

  // The clock.
  void gtimefun();
  // The help menu `HelpMc` (play/HelpMenu.h) and the bar's help button that opens it.
  HelpMenu* helpMenu() const;
  void helpFunc();

  // Every sound effect of the game is asked for here; it plays through the screen container's playSound.
  void playSound(const std::string& name);
  // The player escaped: the congratulations screen follows.
  void callCong();
  // The screen container that holds the play screen.
  PlayScreenHost* flow() const;
  // An icon of the inventory bar by name.
  lk::DisplayObject* barIcon(std::string_view name) const;

 private:
  void onFrame();
  void init();
  void onViewFrame();
  void setUpDials(const DialLockRow& lock);
  void moveTo(const std::string& view);
  InventoryBar* bar() const;
  std::weak_ptr<lk::DisplayObject> heldFocus_;
  // The views whose pictures are to be made ahead, asked for once the frame that shows the view
  // stepped to is drawn; empty when nothing is waiting.
  std::vector<std::string> aheadViews_;
};
