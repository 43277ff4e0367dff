// The screen container `gameAll`: one stopped frame per screen (title, instructions, intro, play,
// congratulations), the exit dialog, the back key, the music and the two volumes.
#pragma once

#include <string>

#include "app/Wiring.h"
#include "class_registry.h"
#include "events.h"
#include "sound.h"

class AppRoot;

class ScreenFlow : public lk::Clip, public ChildWiring<ScreenFlow> {
 public:
  static void describe(lk::ClassSpec<ScreenFlow>& c);

  // Flow.
  bool Pause = false;        // the clock does not count and swipes do nothing
  bool gameDisable = false;  // an overlay covers the game
  int backButOpt = 0;        // 1 while the exit dialog is open because of the back key
  bool walkLoaded = false;   // the walkthrough player is ready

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
  void muteFun();
  void pauseSoundStop();
  void pauseSoundPlay();
  // The one way an effect plays: once, on a channel of its own, at the effects volume; `scm` keeps the
  // latest so that the effects slider reaches it while it sounds.
  void playSound(const std::string& soundId);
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
  void titleFrame();
  void instructionsFrame();
  void introFrame();
  void gameFrame();
  void congratulationsFrame();
  AppRoot* appRoot() const;
};
