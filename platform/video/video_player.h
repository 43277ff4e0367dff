// A video shown in the display tree, played by libmpv, which is opened and started on a thread of its
// own when a video is first cued, so that no frame waits for it. Decoding and audio run in mpv's own threads;
// each decoded frame is drawn once by mpv's software renderer into one picture of the player's pixel
// size, which the player shows scaled to its size in design units. A redraw of the stage converts
// nothing; while the player is not shown only the frame of a cue or a seek is drawn, none of a playing
// video. The player ticks only while a load, a seek or playback is under way.
//
// Change is also sent as the position moves.
//
// Notifications, sent on the runtime's thread between frames: Complete once a video is cued and its
// first frame can be shown (ready), Change whenever playing, pausing, seeking or the end changes the
// state, IoError when a video cannot be opened or none of its frames can be shown.
//
// The decoder makes no frame over kMaxPixels, whatever the file claims: a video that says it is larger
// fails to open (IoError), and frames larger than their file said are dropped, so that no video's
// size can take the machine's memory. A video cued with no frame to show (all dropped, or none that
// decodes) fails too, rather than being ready over a blank picture.
#pragma once

#include <atomic>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "display_object.h"
#include "picture.h"

struct mpv_handle;
struct mpv_node;
struct mpv_render_context;
typedef struct _cairo_surface cairo_surface_t;

namespace lk {

class RasterPicture;
struct MpvLibrary;

// How videos play on this host: with or without sound, and how long a tick may wait (real time) for
// the decoder while a load or a seek is under way, so that a headless script's clock and the
// decoder stay in step (0 in the window, which never waits).
struct VideoConfig {
  bool audio = true;
  int waitPerTickMs = 0;
  // The libmpv to open when the first video is cued; empty: the one the game was built against.
  std::string library;
};

class VideoPlayer : public Group {
 public:
  enum class State { Idle, Loading, Paused, Playing, Ended, Failed };
  // A 4K frame; a walkthrough is drawn at a few hundred pixels a side.
  static constexpr int64_t kMaxPixels = 3840 * 2160;

  explicit VideoPlayer(VideoConfig config = {});
  ~VideoPlayer() override;

  // Only a web address (http, https) or an existing local file is opened; anything else fails at once.
  // The video is cued at `startSeconds`, paused.
  void cue(const std::string& source, double startSeconds);
  void play();
  void pause();
  void seek(double seconds);
  // Size in design units; frames are drawn at this many pixels.
  void setSize(double width, double height);

  State state() const { return state_; }
  bool ready() const { return ready_; }
  bool seeking() const { return seeking_; }
  double position() const { return position_; }
  double duration() const { return duration_; }
  // The video's chapters (Matroska chapters), in order; empty until it is loaded, or without any.
  struct Chapter {
    std::string title;
    double start = 0;  // seconds
  };
  const std::vector<Chapter>& chapters() const { return chapters_; }
  // How many frames were drawn into the picture so far.
  uint64_t framesDrawn() const { return framesDrawn_; }
  double width() const { return width_; }
  double height() const { return height_; }
  // What mpv is using, asked of it (for tests and scripts): the audio output it opened ("" none,
  // "null" the silent one) and the size of the frames its decoder makes (0 x 0 before the first).
  std::string audioOutput() const;
  struct FrameSize {
    int64_t width = 0, height = 0;
  };
  FrameSize decodedSize() const;

  // The size is the player's, whether a frame is there or not.
  Rect contentBounds() const override;
  bool contentContains(Point local) const override;

 protected:
  void onAddedToStage() override;
  void onDestroy() override;

 private:
  void onTick();
  void updateTicking();
  void handleEvents(int waitMs);
  void drawFrame();
  void readChapters(const mpv_node& list);
  // Whether a decoded frame has reached mpv's video output since the file was loaded.
  bool pictureArrived() const;
  // A cued video that cannot be shown: unloaded, Failed, IoError.
  void fail();
  void setState(State s);
  void notify(EventType type);
  bool shown() const;
  void shutDown();

  // What the set-up thread makes: the library, the player and its render context (mpv null when
  // the video cannot be played).
  struct Setup {
    std::shared_ptr<const MpvLibrary> lib;
    mpv_handle* mpv = nullptr;
    mpv_render_context* render = nullptr;
  };
  struct Cue {
    std::string source;
    double startSeconds = 0;
  };
  static Setup setUp(VideoConfig config, std::shared_ptr<const MpvLibrary> lib, std::string source,
                     double startSeconds, std::atomic<bool>* frameWaiting);
  static void load(const MpvLibrary& lib, mpv_handle* mpv, const std::string& source, double startSeconds);
  void cueLoaded(const std::string& source, double startSeconds);
  // Takes over a finished set-up (with `wait`, once it is finished); false while it is under way.
  bool takeSetup(bool wait);

  VideoConfig config_;
  std::shared_ptr<const MpvLibrary> lib_;  // opened by the first cue; outlives mpv_ and render_
  mpv_handle* mpv_ = nullptr;
  mpv_render_context* render_ = nullptr;
  std::future<Setup> setup_;       // the first cue's set-up, until a tick takes it over
  std::optional<Cue> pendingCue_;  // a cue made while the set-up was under way
  // Set by mpv's threads, read on ours.
  std::shared_ptr<std::atomic<bool>> frameWaiting_ = std::make_shared<std::atomic<bool>>(false);
  State state_ = State::Idle;
  bool ready_ = false;
  bool seeking_ = false;
  bool firstFrameDue_ = false;
  bool redrawDue_ = false;
  double position_ = 0, duration_ = 0;
  double width_ = 320, height_ = 240;
  uint64_t framesDrawn_ = 0;
  std::vector<Chapter> chapters_;
  cairo_surface_t* surface_ = nullptr;
  std::shared_ptr<RasterPicture> frameAsset_;
  std::shared_ptr<Picture> frame_;
};

}  // namespace lk
