// The screen container `gameAll`: one stopped frame per screen (title, instructions, intro, play,
// congratulations), the exit dialog, the back key, the music and the two volumes.
#pragma once

#include <string>
#include <vector>

#include "play/PlayScreenHost.h"
#include "play/Wiring.h"
#include "class_registry.h"
#include "events.h"
#include "sound.h"

class AppRoot;

class ScreenFlow : public lk::Clip, public PlayScreenHost, public ChildWiring<ScreenFlow> {
 public:
  static void describe(lk::ClassSpec<ScreenFlow>& c);

  // Flow (Pause, gameDisable and walkLoaded are the play screen's view of it).
  int backButOpt = 0;  // 1 while the exit dialog is open because of the back key

  // Sound.
  bool sound = true;  // music is wanted
  std::string Bg = "bg";
  lk::SoundChannel sc;   // the music
  lk::SoundChannel scm;  // the effect last started by playSound
  double soundVolume = 0.5;
  double svol = 0.5;

  void reset();
  // The end of a game: no overlay flag stays up, the volume panel closes, the music comes back.
  void closeOverlays();
  void gamepfun();
  void cfun();
  void RateQuitFun();
  void muteFun() override;
  void pauseSoundStop();
  void pauseSoundPlay();
  // The one way an effect plays: once, on a channel of its own, at the effects volume; `scm` keeps the
  // latest so that the effects slider reaches it while it sounds.
  void playSound(const std::string& soundId) override;
  void walkthroughShown(bool shown) override;
  void showCongratulations() override;
  void startMusic();
  void restartMusic();
  void stopAllSounds();
  // The music and effects volumes, applied to what plays now.
  void applyMusicVolume();
  void applyEffectsVolume();

  // Handlers.
  void playbtnfn();
  void insbtnfn();
  void wmcfun();
  void backFun();
  void skipFunc();
  void QuitFunc();
  void logoFunc();
  void againFunc();
  void conFunc();
  void exitApp();
  void soundClsFun();
  void CheckKeypress(lk::Event& e);
  void sndOff();
  void sndOn();

  // For scripts and tests: whether the music plays now, and at which volume.
  bool musicPlaying() const { return sc.playing(); }
  double musicVolume() const { return sc.playing() ? sc.volume() : 0; }

 private:
  void startup();
  // The pictures of these frames (nested clips on `nestedLabel`) are made ahead, asked for after the
  // frame now being made.
  void prepareAfterThisFrame(std::vector<std::string> labels, std::string nestedLabel = {});
  void titleFrame();
  void instructionsFrame();
  void introFrame();
  void gameFrame();
  void congratulationsFrame();
  AppRoot* appRoot() const;
};
