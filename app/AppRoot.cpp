/*
 * Fits the screen container to the stage, probes the network and offers the rating prompt. Frame 1
 * runs init, which lays out the screens and then starts listening to the probe; its outcome lands
 * in netStatus, and a success goes on to set up the prompt. The prompt methods look the service up
 * on each call and do nothing when there is none.
 */
#include "app/AppRoot.h"

#include "state/Settings.h"
#include "online/RatingPrompt.h"
#include "runtime.h"

using lk::EventType;

void AppRoot::describe(lk::ClassSpec<AppRoot>& c) {
  c.frame(1, &AppRoot::init);
  c.field("wthrw", &AppRoot::wthrw);
  c.field("sndVar", &AppRoot::sndVar);
  c.field("netStatus", &AppRoot::netStatus);
  c.field("urlPath", &AppRoot::urlPath);
}

void AppRoot::init() {
  stop();
  // The stage is in device pixels with its origin top left; the layout below does the stretching.
  runtime()->stage().on(EventType::Resize, this, &AppRoot::resizeBg);
  scaleSetting();
  const Settings* settings = runtime()->service<Settings>();
  urlPath = settings ? settings->probeAddress() : std::string();
  // Has to come before checkNetStatus, which uses nloader without a null check. With no Settings
  // service the loader is still made, on an empty address.
  nloader = std::make_shared<lk::TextLoader>(runtime()->net(), urlPath);
  netStatus = 0;
  checkNetStatus();
  wthrw = false;
  sndVar = false;
}

// Works from the clip definitions alone, so it needs no AppRoot instance. Its arithmetic must stay
// in step with scaleSetting, or the pictures are made at the wrong scale.
void AppRoot::prepareTitle(lk::Runtime& rt, std::string_view definition) {
  const lk::ClipDefinition* def = rt.assets().definition(definition);
  if (!def) return;
  const lk::ChildSpec *sizing = nullptr, *screens = nullptr;
  for (const lk::ChildSpec& c : def->children) {
    if (c.name == "game1") sizing = &c;
    if (c.name == "gameAll") screens = &c;
  }
  if (!sizing || !screens || !(sizing->w > 0 && sizing->h > 0)) return;
  // As scaleSetting lays the screens out: at the top, stretched as the sizing rectangle is.
  lk::FrameProps at = screens->propsAt(1);
  // A sizing rectangle 800 wide on a stage 1600 wide gives sx = 2; the guard above keeps both
  // divisors positive.
  double sx = rt.stage().pixelWidth() / sizing->w, sy = rt.stage().pixelHeight() / sizing->h;
  rt.prepareFirstFrame(screens->source, "start", lk::Matrix::compose(at.x, 0, sx, sy, at.rotation));
}

void AppRoot::scaleSetting() {
  DisplayObject* sizing = child("game1");
  DisplayObject* screens = child("gameAll");
  if (!sizing || !screens) return;
  // Setting the size changes the rectangle's scale, which the screens copy below, so these two
  // calls must come first.
  sizing->setWidth(runtime()->stage().pixelWidth());
  sizing->setHeight(runtime()->stage().pixelHeight());
  screens->setY(0);
  screens->setScaleX(sizing->scaleX());
  screens->setScaleY(sizing->scaleY());
}

void AppRoot::resizeBg() {
  scaleSetting();
}

void AppRoot::checkNetStatus() {
  nloader->on(EventType::Complete, this, &AppRoot::checkConnection);
  nloader->on(EventType::IoError, this, &AppRoot::failureConnection);
}

void AppRoot::remNetStatus() {
  nloader->off(EventType::Complete, this, &AppRoot::checkConnection);
  nloader->off(EventType::IoError, this, &AppRoot::failureConnection);
}

void AppRoot::checkConnection() {
  netStatus = 1;
  ratingGameFun();
}

void AppRoot::failureConnection() {
  netStatus = 2;
  remNetStatus();
}

void AppRoot::ratingGameFun() {
  auto* prompt = runtime()->service<lk::RatingPrompt>();
  if (!prompt || !prompt->available()) return;
  prompt->create({"", "Rate This App", "If you like this app, please rate it!", "Rate Now", "Ask Me Later",
                  "Don't ask again"},
                 2, 0, 0);
  lk::RatingPrompt::Listeners listeners;
  // Once the user has rated, the prompt no longer comes up by itself.
  listeners.rated = [prompt] { prompt->setAutoPrompt(false); };
  prompt->setListeners(std::move(listeners));
}

void AppRoot::RatingPopup() {
  if (auto* prompt = runtime()->service<lk::RatingPrompt>(); prompt && prompt->created()) prompt->launch();
}

void AppRoot::showRatingsPageNow() {
  if (auto* prompt = runtime()->service<lk::RatingPrompt>(); prompt && prompt->created())
    prompt->openRatingPage();
}

// True tells ScreenFlow's back key handler that the key was used up here, so it goes no further.
bool AppRoot::dismissRatingPrompt() {
  auto* prompt = runtime()->service<lk::RatingPrompt>();
  return prompt && prompt->dismiss();
}
