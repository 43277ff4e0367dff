/*
 * Joins a video player to the clip's own controls and chapter list. init() creates the player and
 * connects the handlers, while the video itself is cued only by loadFun(). From then on the
 * player's events drive the display: Complete reveals the controls, and Change redraws them and
 * fills the chapter list. Taps and drags run the other way, as play, pause and seek calls on
 * my_player. Children of the clip are looked up by name at each use and skipped when absent.
 */
#include "online/WalkthroughPlayer.h"

#include <algorithm>
#include <cmath>

#include "online/ChapterList.h"
#include "play/PlayScreenHost.h"
#include "state/Settings.h"
#include "runtime.h"

using lk::DisplayObject;
using lk::EventType;

namespace {

constexpr double kVideoW = 650, kVideoH = 450;
// The seek bar's track, in its own units.
constexpr double kTrack = 440;

// Minutes are not split into hours: 125.9 gives 2:05 and 3700 gives 61:40. Negative, infinite and
// nan times give 0:00, tested before the cast because converting such values to int is undefined.
std::string clock(double seconds) {
  int s = std::isfinite(seconds) && seconds > 0 ? static_cast<int>(seconds) : 0;
  std::string ss = std::to_string(s % 60);
  return std::to_string(s / 60) + ":" + (ss.size() < 2 ? "0" + ss : ss);
}

}  // namespace

void WalkthroughPlayer::describe(lk::ClassSpec<WalkthroughPlayer>& c) {
  c.frame(1, &WalkthroughPlayer::init);
  c.call("loadFun", &WalkthroughPlayer::loadFun);
  c.call("chaptersFun", &WalkthroughPlayer::chaptersFun);
  c.call("delVideoFun", &WalkthroughPlayer::delVideoFun);
  c.call("playPauseFun", &WalkthroughPlayer::playPauseFun);
  c.field("ready", &WalkthroughPlayer::ready);
  c.field("playing", &WalkthroughPlayer::playing);
  c.field("position", &WalkthroughPlayer::position);
  c.field("framesDrawn", &WalkthroughPlayer::framesDrawn);
  c.field("audioOutput", &WalkthroughPlayer::audioOutput);
}

// Empty when there is no Settings service.
std::string WalkthroughPlayer::source() const {
  const Settings* s = runtime()->service<Settings>();
  return s ? s->walkthroughVideo : std::string();
}

void WalkthroughPlayer::init() {
  stop();
  if (DisplayObject* controls = child("controls")) controls->setVisible(false);
  const lk::VideoConfig* config = runtime()->service<lk::VideoConfig>();
  // Must exist before onLoaderInit(), which adopts it and subscribes to its events. Without a
  // VideoConfig service the default configuration is used.
  my_player = std::make_shared<lk::VideoPlayer>(config ? *config : lk::VideoConfig{});
  onLoaderInit();
  updateControls();  // at rest on "play" until the video is there
  // Pauses when the app loses the foreground; nothing here resumes it on return, so the player has
  // to tap again.
  runtime()->app().on(EventType::Deactivate, this, &WalkthroughPlayer::pauseFun);
}

void WalkthroughPlayer::loadFun() {
  // cued_ is never cleared, so opening the menu again keeps the video already cued. A call before
  // init() leaves it false, and a later one can still load.
  if (!my_player || cued_) return;
  cued_ = true;
  // Cued at second 1, paused: the player shows its first picture and waits for the player's tap.
  my_player->cue(source(), kCueSeconds);
}

void WalkthroughPlayer::onLoaderInit() {
  if (DisplayObject* place = child("vLoad")) place->adopt(my_player);
  my_player->on(EventType::Complete, this, &WalkthroughPlayer::onPlayerReady);
  my_player->on(EventType::Change, this, &WalkthroughPlayer::onPlayerStateChange);
  my_player->on(EventType::Tap, this, &WalkthroughPlayer::playPauseFun);
  my_player->setHandCursor(true);
  if (DisplayObject* button = descendant("controls.playBtn"))
    button->on(EventType::Tap, this, &WalkthroughPlayer::playPauseFun);
  if (DisplayObject* bar = descendant("controls.seekBar"))
    bar->on(EventType::Press, this, &WalkthroughPlayer::seekPressFun);
  if (DisplayObject* button = child("chaptersBtn")) {
    button->on(EventType::Tap, this, &WalkthroughPlayer::chaptersFun);
    // Hidden until fillChapters() has found at least one chapter.
    button->setVisible(false);
  }
  if (DisplayObject* list = child("chapters")) list->setVisible(false);
}

void WalkthroughPlayer::onPlayerReady() {
  // The play screen is the parent, the screen flow the one above it.
  if (auto* screens = parent() ? dynamic_cast<PlayScreenHost*>(parent()->parent()) : nullptr)
    screens->walkLoaded = true;
  if (DisplayObject* close = child("wclsBtn")) close->setVisible(true);
  my_player->setSize(kVideoW, kVideoH);
  if (DisplayObject* controls = child("controls")) controls->setVisible(true);
  updateControls();
}

// The controls follow the player (while hidden it is paused, and this is rare).
void WalkthroughPlayer::onPlayerStateChange() {
  updateControls();
  // Comparing the counts avoids rebuilding the list on every Change event; a video without
  // chapters stays at 0 and never fills it.
  if (my_player && my_player->chapters().size() != chaptersFilled_) fillChapters();
  if (!pendingChapter_.empty()) cueChapter(pendingChapter_);
}

void WalkthroughPlayer::fillChapters() {
  // Recorded first, so that a Change event raised by the calls below finds the counts equal and
  // does not fill again.
  chaptersFilled_ = my_player->chapters().size();
  if (auto* list = childAs<ChapterList>("chapters")) list->fill(my_player->chapters(), [this](int i) { seekChapter(i); });
  if (DisplayObject* button = child("chaptersBtn")) button->setVisible(chaptersFilled_ > 0);
  if (!pendingChapter_.empty()) cueChapter(pendingChapter_);
}

void WalkthroughPlayer::chaptersFun() {
  DisplayObject* list = child("chapters");
  // An empty list is never opened.
  if (!list || !my_player || my_player->chapters().empty()) return;
  list->setVisible(!list->visible());
}

// Leaves the play state alone, so a playing video plays on from the chapter's start, whereas
// cueChapter() pauses it.
void WalkthroughPlayer::seekChapter(int index) {
  const auto& chapters = my_player->chapters();
  if (index < 0 || index >= static_cast<int>(chapters.size())) return;
  my_player->seek(chapters[static_cast<size_t>(index)].start);
  if (DisplayObject* list = child("chapters")) list->setVisible(false);
  updateControls();
}

void WalkthroughPlayer::cueChapter(const std::string& title) {
  pendingChapter_ = title;
  // Too early to look the title up: it stays in pendingChapter_, where a newer request replaces
  // it.
  if (!my_player || !my_player->ready() || my_player->chapters().empty()) return;
  pendingChapter_.clear();
  const auto& chapters = my_player->chapters();
  for (size_t i = 0; i < chapters.size(); ++i) {
    if (chapters[i].title != title) continue;
    my_player->pause();
    my_player->seek(chapters[i].start);
    if (auto* list = childAs<ChapterList>("chapters")) list->showChapter(static_cast<int>(i));
    updateControls();
    return;
  }
}

void WalkthroughPlayer::delVideoFun() {
  // Comes before the ready check, so closing the overlay also drops a chapter requested while the
  // video was still loading.
  pendingChapter_.clear();
  if (DisplayObject* list = child("chapters")) list->setVisible(false);
  if (!my_player || !my_player->ready()) return;
  // Playback ends and the video is cued again, so that the next opening shows second 1, paused.
  my_player->pause();
  // Seeking back is enough, since the player and its loaded video are kept.
  my_player->seek(kCueSeconds);
}

void WalkthroughPlayer::playPauseFun() {
  if (!my_player || !my_player->ready()) return;
  // Every state other than Playing leads to play().
  if (my_player->state() == lk::VideoPlayer::State::Playing)
    my_player->pause();
  else
    my_player->play();
}

void WalkthroughPlayer::pauseFun() {
  if (my_player) my_player->pause();
}

void WalkthroughPlayer::seekPressFun(lk::Event& press) {
  if (!ready()) return;
  scrubbing_ = true;
  // Seeks at the press itself, so a tap on the bar works without any drag.
  seekTo(press.where.x);
  lk::Stage& stage = runtime()->stage();
  // Move and release are heard on the stage, not on the bar, so a drag goes on when the finger
  // slides off the narrow track.
  stage.on(EventType::PointerMove, this, &WalkthroughPlayer::seekMoveFun);
  stage.on(EventType::Release, this, &WalkthroughPlayer::seekReleaseFun);
  stage.on(EventType::TouchEnd, this, &WalkthroughPlayer::seekReleaseFun);
}

void WalkthroughPlayer::seekMoveFun(lk::Event& move) {
  if (scrubbing_) seekTo(move.where.x);
}

// Reached through Release or TouchEnd, whichever comes first; all three stage handlers go
// together, or later pointer moves would still arrive here.
void WalkthroughPlayer::seekReleaseFun() {
  scrubbing_ = false;
  lk::Stage& stage = runtime()->stage();
  stage.off(EventType::PointerMove, this, &WalkthroughPlayer::seekMoveFun);
  stage.off(EventType::Release, this, &WalkthroughPlayer::seekReleaseFun);
  stage.off(EventType::TouchEnd, this, &WalkthroughPlayer::seekReleaseFun);
}

void WalkthroughPlayer::seekTo(double fingerX) {
  DisplayObject* bar = descendant("controls.seekBar");
  if (!bar || !my_player || my_player->duration() <= 0) return;
  // The bar's own coordinates take account of any scaling of the overlay. The y of 0 has no effect
  // on x as long as the bar is not rotated or skewed.
  double local = bar->fromStage({fingerX, 0}).x;
  // Local x 110 of 440 is a quarter, so a 200 second video goes to 50; a finger left of the track
  // gives 0, one beyond its end the full duration.
  my_player->seek(std::clamp(local / kTrack, 0.0, 1.0) * my_player->duration());
  updateControls();
}

void WalkthroughPlayer::updateControls() {
  if (!my_player) return;
  if (auto* button = dynamic_cast<lk::Clip*>(descendant("controls.playBtn")))
    button->showFrame(playing() ? "pause" : "play");
  double duration = my_player->duration();
  // An unknown duration of 0 would divide by zero, so the bar then stands at its start.
  double fraction = duration > 0 ? std::clamp(my_player->position() / duration, 0.0, 1.0) : 0;
  // Kept above zero because a transform with zero scale cannot be inverted.
  if (DisplayObject* fill = descendant("controls.seekBar.progress")) fill->setScaleX(std::max(fraction, 0.001));
  // The knob's x runs from -12 to 428; halfway it is 208.
  if (DisplayObject* knob = descendant("controls.seekBar.knob")) knob->setX(fraction * kTrack - 12);
  if (auto* time = dynamic_cast<lk::TextBox*>(descendant("controls.timeTxt")))
    time->setText(clock(my_player->position()) + " / " + clock(duration));
}
