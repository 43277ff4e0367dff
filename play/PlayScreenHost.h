// What the play screen and the clips on it ask of the screen container that holds it. The container
// implements it, so nothing of the play screen needs the application's headers.
#pragma once

#include <string>

class PlayScreenHost {
 public:
  virtual ~PlayScreenHost() = default;

  bool Pause = false;        // the clock does not count and swipes do nothing
  bool gameDisable = false;  // an overlay covers the game
  bool walkLoaded = false;   // the walkthrough player is ready

  // The help menu's volume button.
  virtual void muteFun() = 0;
  // Every effect of the game plays through here, at the effects volume.
  virtual void playSound(const std::string& soundId) = 0;
  // The walkthrough overlay opens (the music stops) or closes (the music that was wanted returns).
  virtual void walkthroughShown(bool shown) = 0;
  // The player escaped: every overlay closes and the congratulations screen follows.
  virtual void showCongratulations() = 0;
};
