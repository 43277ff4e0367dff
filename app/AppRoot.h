// The root clip: lays the screen container out over the stage, sends the connectivity probe and holds
// the run-wide flags that the screens read through it.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "class_registry.h"
#include "net.h"

class AppRoot : public lk::Clip {
 public:
  static void describe(lk::ClassSpec<AppRoot>& c);

  // Run-wide flags.
  bool wthrw = false;   // the walkthrough overlay is open
  bool sndVar = false;  // the music was stopped because the app lost the foreground
  int netStatus = 0;    // the probe: 0 pending, 1 reached, 2 failed
  std::string urlPath;
  std::shared_ptr<lk::TextLoader> nloader;

  // Before the root of `definition` starts: the title's pictures, at the scale scaleSetting will
  // give the screens on this stage, are made while the game prepares.
  static void prepareTitle(lk::Runtime& rt, std::string_view definition);
  void scaleSetting();
  void resizeBg();
  void checkNetStatus();
  void remNetStatus();
  void checkConnection();
  void failureConnection();
  void ratingGameFun();
  void RatingPopup();
  void showRatingsPageNow();
  // Closes the rating prompt as "Ask Me Later" does; false when it was not showing.
  bool dismissRatingPrompt();

 private:
  void init();
};
