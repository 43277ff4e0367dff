// The walkthrough overlay `wthrough1`: the game's walkthrough video in `vLoad`, 650 x 450, with our
// own controls over its upper edge (`controls`: play/pause, a seek bar with the time) and a tap on the
// picture to pause or play on. The player is made with the play screen; its video is loaded when the
// help menu first opens, while the overlay is still hidden, and cued at second 1, paused; the app never
// starts playback itself.
//
// The video is the settings' `walkthrough_video`: a file of the assets (assets/video/NAME) or an
// http(s) address. Without it the overlay stays empty and without its close button.
#pragma once

#include <memory>
#include <string>

#include "class_registry.h"
#include "play/ChapterCue.h"
#include "video_player.h"

class WalkthroughPlayer : public lk::Clip, public ChapterCue {
 public:
  static void describe(lk::ClassSpec<WalkthroughPlayer>& c);
  static constexpr double kCueSeconds = 1;

  std::shared_ptr<lk::VideoPlayer> my_player;

  // Loads the video (once): called when the help menu opens, from which the overlay is opened, so
  // that a game whose walkthrough is never wanted carries no video player's memory or threads.
  void loadFun();
  void onLoaderInit();
  void onPlayerReady();
  void onPlayerStateChange();
  void delVideoFun();

  // Our controls.
  void playPauseFun();
  void seekPressFun(lk::Event& press);
  void seekMoveFun(lk::Event& move);
  void seekReleaseFun();
  void pauseFun();

  // Chapters: the list `chapters` opens and closes on `chaptersBtn`; a tap on a row seeks there.
  // cueChapter waits at the start of the chapter of that title, paused (once the video is there).
  void cueChapter(const std::string& title) override;
  void chaptersFun();

  // For scripts.
  bool ready() const { return my_player && my_player->ready(); }
  bool playing() const { return my_player && my_player->state() == lk::VideoPlayer::State::Playing; }
  double position() const { return my_player ? my_player->position() : 0; }
  double framesDrawn() const { return my_player ? static_cast<double>(my_player->framesDrawn()) : 0; }
  std::string audioOutput() const { return my_player ? my_player->audioOutput() : std::string(); }

 private:
  void init();
  void updateControls();
  void seekTo(double fingerX);
  std::string source() const;
  void fillChapters();
  void seekChapter(int index);
  bool scrubbing_ = false;
  std::string pendingChapter_;
  size_t chaptersFilled_ = 0;
  bool cued_ = false;
};
