// The help menu `HelpMc` of the play screen, and the panels it opens beside it on the play screen: the
// instructions `instMc`, the catalog's categories `catMc` and list `moreMc`, the hint card `hintCard`,
// the volume panel (the screen container's) and the walkthrough overlay `wthrough1`. While any of them
// is up the game is paused and covered.
#pragma once

#include <string>
#include <string_view>

#include "class_registry.h"
#include "play/Wiring.h"

class PlayScreen;
class PlayScreenHost;

class HelpMenu : public lk::Clip, public ChildWiring<HelpMenu> {
 public:
  static void describe(lk::ClassSpec<HelpMenu>& c);

  // The play screen's start-up: the menu and the walkthrough hidden, the catalog's buttons wired.
  void setUp();

  // The help button of the bar.
  void helpFunc();
  void helpEnaFun();
  void helpClsFunc();
  void helpDisFun();
  void musicFunc();
  void instFunc();
  void hintFunc();  // the hint card, over the menu
  void inscloseFunc();
  void instMcClsFunc();
  void mgamesfun();
  void clickFunc(lk::Event& tap);
  void closeFunc();
  void catcloseFunc();
  void wthrwfun();
  void wthrwClsFunc();

  // Puts a panel at y at once, ending any slide of it.
  void placePanel(const char* name, double y);
  // The menu's panels back out of sight, at once: the menu that opened them is closing.
  void sendHelpPanelsHome();
  // The menu, one of its panels (sliding included) or the walkthrough covers the game.
  bool helpPanelUp() const;

 private:
  PlayScreen* screen() const;
  PlayScreenHost* flow() const;
  // One of the menu's panels, which stand beside it on the play screen.
  lk::DisplayObject* panel(std::string_view path) const;
  void wirePanel(std::string_view path, void (HelpMenu::*handler)());
  void unwirePanel(std::string_view path, void (HelpMenu::*handler)());
};
