#include "app/ScreenFlow.h"

#include <climits>

#include "app/AppRoot.h"
#include "state/MyVar.h"
#include "state/Settings.h"
#include "play/PlayScreen.h"
#include "runtime.h"

using lk::DisplayObject;
using lk::EventType;

void ScreenFlow::describe(lk::ClassSpec<ScreenFlow>& c) {
  c.frame(1, &ScreenFlow::startup);
  c.frame("start", &ScreenFlow::titleFrame);
  c.frame("ins", &ScreenFlow::instructionsFrame);
  c.frame("how", &ScreenFlow::introFrame);
  c.frame("game", &ScreenFlow::gameFrame);
  c.frame("cong", &ScreenFlow::congratulationsFrame);
  c.field("Pause", static_cast<bool ScreenFlow::*>(&PlayScreenHost::Pause));
  c.field("gameDisable", static_cast<bool ScreenFlow::*>(&PlayScreenHost::gameDisable));
  c.field("backButOpt", &ScreenFlow::backButOpt);
  c.field("walkLoaded", static_cast<bool ScreenFlow::*>(&PlayScreenHost::walkLoaded));
  c.field("sound", &ScreenFlow::sound);
  c.field("soundVolume", &ScreenFlow::soundVolume);
  c.field("svol", &ScreenFlow::svol);
  c.field("musicPlaying", &ScreenFlow::musicPlaying);
  c.field("musicVolume", &ScreenFlow::musicVolume);
  c.call("reset", &ScreenFlow::reset);
  c.call("muteFun", &ScreenFlow::muteFun);
}

AppRoot* ScreenFlow::appRoot() const {
  return dynamic_cast<AppRoot*>(parent());
}

void ScreenFlow::startup() {
  // Touches arrive as single points already: nothing to switch.
  if (DisplayObject* dialog = child("exitBg")) dialog->setVisible(false);
  sound = true;
  Pause = false;
  soundVolume = 0.5;
  startMusic();
  backButOpt = 0;
  scm = {};
  svol = 0.5;
  gameDisable = false;
  if (DisplayObject* panel = child("soundMc")) panel->setVisible(false);
  wire("soundMc.cls", &ScreenFlow::soundClsFun);
  lk::Runtime& rt = *runtime();
  rt.app().on(EventType::Deactivate, this, &ScreenFlow::sndOff);
  rt.app().on(EventType::Activate, this, &ScreenFlow::sndOn);
  rt.app().keepAwake(true);
  rt.app().on(EventType::BackKey, this, &ScreenFlow::CheckKeypress);
}

void ScreenFlow::titleFrame() {
  stop();
  walkLoaded = false;
  wire("playbtn", &ScreenFlow::playbtnfn);
  wire("wmc", &ScreenFlow::wmcfun);
  wire("insbtn", &ScreenFlow::insbtnfn);
  // The play button's intro is drawn from pictures made while the title shows.
  prepareAfterThisFrame({"how"});
}

void ScreenFlow::instructionsFrame() {
  stop();
  wire("backBut", &ScreenFlow::backFun);
}

void ScreenFlow::introFrame() {
  stop();
  wire("skipbtn", &ScreenFlow::skipFunc);
}

void ScreenFlow::gameFrame() {
  stop();
}

void ScreenFlow::congratulationsFrame() {
  stop();
  // The quit button answers any press and release on it, as a button does, not only a still tap.
  wire("QuitBtn", &ScreenFlow::QuitFunc, EventType::Click);
  wire("wmc", &ScreenFlow::wmcfun);
  wire("logoMc", &ScreenFlow::logoFunc);
  wire("plyAgain", &ScreenFlow::againFunc);
}

void ScreenFlow::playbtnfn() {
  showFrame("how");
  // The play screen is one tap away: its first view's pictures are made while the intro is read,
  // so that entering it draws no large raster in the frame.
  prepareAfterThisFrame({"game"}, "main");
}

void ScreenFlow::prepareAfterThisFrame(std::vector<std::string> labels, std::string nestedLabel) {
  // Asked for once the frame is drawn, at the next tick: reading the pictures (parsing their files) is
  // no part of it. A step due at once would run in the same advance as this tick, before its frame.
  runtime()->timers().delay(this, 1000.0 / lk::kFrameRate, [this, labels = std::move(labels), nestedLabel = std::move(nestedLabel)] {
    runtime()->prepareFramesAhead(*this, labels, nestedLabel);
  });
}
void ScreenFlow::insbtnfn() {
  showFrame("ins");
}
void ScreenFlow::backFun() {
  showFrame("start");
}
void ScreenFlow::skipFunc() {
  showFrame("game");
}
void ScreenFlow::QuitFunc() {
  gamepfun();
}

void ScreenFlow::wmcfun() {
  if (AppRoot* root = appRoot(); root && root->netStatus == 1) root->showRatingsPageNow();
}

void ScreenFlow::logoFunc() {
  if (const Settings* s = runtime()->service<Settings>()) runtime()->app().openUrl(s->featuredStorePage);
}

void ScreenFlow::againFunc() {
  reset();
  showFrame("start");
}

void ScreenFlow::conFunc() {
  cfun();
}
void ScreenFlow::exitApp() {
  RateQuitFun();
}

void ScreenFlow::reset() {
  MyVar& state = myVar(*this);
  state.IsClick = false;
  state.gcount = 0;
  state.resetch();
  closeOverlays();
}

void ScreenFlow::closeOverlays() {
  // The play screen and its overlays are gone or going: a flag left up would start the next game
  // paused. Only an open exit dialog keeps its own pause, which continue lifts.
  DisplayObject* dialog = child("exitBg");
  bool dialogOpen = dialog && dialog->visible();
  AppRoot* root = appRoot();
  bool walkthroughWasOpen = root && root->wthrw;
  if (root) root->wthrw = false;
  if (DisplayObject* panel = child("soundMc")) panel->setVisible(false);
  gameDisable = false;
  Pause = dialogOpen;
  if (walkthroughWasOpen && !dialogOpen) restartMusic();
}

void ScreenFlow::gamepfun() {
  DisplayObject* dialog = child("exitBg");
  if (!Pause) {
    Pause = true;
  } else if (!gameDisable) {
    return;  // paused with no overlay: the dialog is open already
  }
  if (dialog) dialog->setVisible(true);
  if (PlayScreen* games = childAs<PlayScreen>("games")) games->holdInput();
  stopAllSounds();
  wire("exitBg.conBtn", &ScreenFlow::conFunc);
  wire("exitBg.exitBtn", &ScreenFlow::exitApp);
}

void ScreenFlow::cfun() {
  if (!gameDisable) Pause = false;
  AppRoot* root = appRoot();
  if (sound && !(root && root->wthrw)) restartMusic();
  backButOpt = 0;
  if (DisplayObject* dialog = child("exitBg")) dialog->setVisible(false);
  unwire("exitBg.conBtn", &ScreenFlow::conFunc);
  unwire("exitBg.exitBtn", &ScreenFlow::exitApp);
  if (PlayScreen* games = childAs<PlayScreen>("games")) games->resumeInput();
}

void ScreenFlow::RateQuitFun() {
  runtime()->app().exit(0);
}

void ScreenFlow::CheckKeypress(lk::Event& e) {
  AppRoot* root = appRoot();
  if (!root) return;
  // Over the rating prompt the key answers the prompt, as on a phone; the game under it stays.
  if (root->dismissRatingPrompt()) {
    e.consume();
    return;
  }
  if (root->netStatus == 1 && backButOpt == 0) root->RatingPopup();
  if (backButOpt == 0 && !root->wthrw) {
    backButOpt = 1;
    e.consume();
    gamepfun();
    return;
  }
  if (backButOpt == 0 && root->wthrw && shownLabel() == "game") {
    DisplayObject* overlay = descendant("games.wthrough1");
    if (overlay && overlay->visible()) {
      root->wthrw = false;
      // The walkthrough player lets its video go when the overlay closes.
      lk::callExposed(overlay, "delVideoFun");
      overlay->setVisible(false);
      e.consume();
      Pause = false;
      gameDisable = false;
      if (sound) restartMusic();
      if (PlayScreen* games = childAs<PlayScreen>("games")) games->resumeInput();
    }
  }
  // Not consumed: the system's own back action follows.
}

void ScreenFlow::sndOff() {
  AppRoot* root = appRoot();
  if (root && !root->sndVar) {
    root->sndVar = true;
    pauseSoundStop();
  }
}

void ScreenFlow::sndOn() {
  backButOpt = 0;
  AppRoot* root = appRoot();
  if (root && root->sndVar) {
    root->sndVar = false;
    // The exit dialog and the walkthrough keep the music off; closing them restarts it.
    DisplayObject* dialog = child("exitBg");
    if (!root->wthrw && !(dialog && dialog->visible())) pauseSoundPlay();
  }
}

void ScreenFlow::startMusic() {
  Bg = "bg";
  sc = runtime()->sound().play(Bg, 0, INT_MAX, soundVolume);
  applyMusicVolume();
}

void ScreenFlow::restartMusic() {
  if (!sound) return;
  // A loop that still plays is kept: a second copy on top of it is never wanted.
  if (!sc.playing()) sc = runtime()->sound().play(Bg, 0, INT_MAX, soundVolume);
  applyMusicVolume();
}

void ScreenFlow::stopAllSounds() {
  runtime()->sound().stopAll();
}

void ScreenFlow::pauseSoundStop() {
  if (sound) stopAllSounds();
}

void ScreenFlow::pauseSoundPlay() {
  restartMusic();
}

void ScreenFlow::playSound(const std::string& soundId) {
  scm = runtime()->sound().play(soundId, 0, 1, svol);
  applyEffectsVolume();
}

void ScreenFlow::walkthroughShown(bool shown) {
  AppRoot* root = appRoot();
  if (shown) {
    if (root) root->wthrw = true;
    if (sound && sc.valid()) stopAllSounds();
  } else {
    if (sound) restartMusic();
    if (root) root->wthrw = false;
  }
}

void ScreenFlow::showCongratulations() {
  closeOverlays();
  showFrame("cong");
}

void ScreenFlow::applyMusicVolume() {
  sc.setVolume(soundVolume);
}
void ScreenFlow::applyEffectsVolume() {
  scm.setVolume(svol);
}

void ScreenFlow::muteFun() {
  gameDisable = true;
  Pause = true;
  if (PlayScreen* games = childAs<PlayScreen>("games")) games->holdInput();
  if (DisplayObject* panel = child("soundMc")) panel->setVisible(true);
}

void ScreenFlow::soundClsFun() {
  // Opened from the help menu, the panel leaves the game paused under the menu that is still up.
  auto* games = dynamic_cast<PlayScreen*>(child("games"));
  bool covered = games && games->helpPanelUp();
  gameDisable = covered;
  Pause = covered;
  if (DisplayObject* panel = child("soundMc")) panel->setVisible(false);
  if (games) games->resumeInput();
}
