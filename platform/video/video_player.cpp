#include "video_player.h"

#include <cairo.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>
#include <utility>

#include "application.h"
#include "mpv_library.h"
#include "raster_picture.h"
#include "runtime.h"

namespace lk {

namespace {

void onRenderUpdate(void* data) {
  // mpv's thread: only a flag; the frame is drawn on ours.
  static_cast<std::atomic<bool>*>(data)->store(true);
}

}  // namespace

VideoPlayer::VideoPlayer(VideoConfig config) : config_(config) {}

VideoPlayer::~VideoPlayer() { shutDown(); }

void VideoPlayer::onDestroy() { shutDown(); }

void VideoPlayer::shutDown() {
  // A set-up under way is waited for, so that what it made is freed with the rest.
  if (setup_.valid()) {
    Setup made = setup_.get();
    if (made.mpv) {
      lib_ = made.lib;
      mpv_ = made.mpv;
      render_ = made.render;
    }
  }
  pendingCue_.reset();
  // The render context goes before the player it draws for.
  if (render_) lib_->renderContextFree(render_);
  render_ = nullptr;
  if (mpv_) lib_->terminateDestroy(mpv_);
  mpv_ = nullptr;
  if (surface_) cairo_surface_destroy(surface_);
  surface_ = nullptr;
}

void VideoPlayer::onAddedToStage() { updateTicking(); }

Rect VideoPlayer::contentBounds() const { return {0, 0, width_, height_}; }

bool VideoPlayer::contentContains(Point local) const {
  return local.x >= 0 && local.y >= 0 && local.x < width_ && local.y < height_;
}

void VideoPlayer::setSize(double width, double height) {
  if (!(width > 0 && height > 0) || (width == width_ && height == height_)) return;
  width_ = width;
  height_ = height;
  if (surface_) cairo_surface_destroy(surface_);
  surface_ = nullptr;
  frameAsset_.reset();
  if (frame_) frame_->destroy();
  frame_.reset();
  redrawDue_ = true;  // the current frame again, at the new size
  updateTicking();
  invalidate();
}

void VideoPlayer::cue(const std::string& source, double startSeconds) {
  ready_ = false;
  seeking_ = false;
  position_ = 0;
  duration_ = 0;
  bool web = Application::isWebAddress(source);
  std::error_code ec;
  if (!web && (source.empty() || !std::filesystem::is_regular_file(source, ec))) {
    setState(State::Failed);
    notify(EventType::IoError);
    return;
  }
  if (mpv_) {
    cueLoaded(source, startSeconds);
  } else if (setup_.valid()) {
    // Set-up is under way: the latest cue is made once it is done.
    pendingCue_ = Cue{source, startSeconds};
  } else {
    // Opening libmpv and starting its core takes longer than a frame: it is done on a thread of its
    // own, and the result is taken over by a tick.
    setup_ = std::async(std::launch::async, &VideoPlayer::setUp, config_, lib_, source, startSeconds,
                        frameWaiting_.get());
  }
  setState(State::Loading);
}

VideoPlayer::Setup VideoPlayer::setUp(VideoConfig config, std::shared_ptr<const MpvLibrary> lib,
                                      std::string source, double startSeconds, std::atomic<bool>* frameWaiting) {
  Setup made;
  made.lib = lib ? lib : MpvLibrary::open(config.library.empty() ? MpvLibrary::defaultFile() : config.library);
  if (!made.lib) return made;
  mpv_handle* mpv = made.lib->create();
  if (!mpv) return made;
  auto option = [&](const char* name, const char* value) { made.lib->setOptionString(mpv, name, value); };
  // Our own controls and nothing of mpv's: no window, no key bindings, no scripts or config files,
  // no helper that fetches pages, and only plain files and web transfers as sources.
  option("vo", "libmpv");
  option("ao", config.audio ? "pulse,alsa,sdl,null" : "null");
  option("config", "no");
  option("terminal", "no");
  option("input-default-bindings", "no");
  option("input-vo-keyboard", "no");
  option("osc", "no");
  option("load-scripts", "no");
  option("ytdl", "no");
  option("idle", "yes");
  option("keep-open", "yes");
  option("sub-auto", "no");
  option("audio-file-auto", "no");
  option("demuxer-lavf-o", "protocol_whitelist=[file,http,https,tcp,tls,crypto]");
  option("network-timeout", "15");
  // A small video at 650 x 450: one decoding thread keeps pace, and each further one holds frames of
  // its own. No hardware decoder is probed for, and a local file needs no cache in memory.
  option("hwdec", "no");
  option("vd-lavc-threads", "1");
  option("vd-lavc-o", ("max_pixels=" + std::to_string(kMaxPixels)).c_str());
  if (!Application::isWebAddress(source)) option("cache", "no");
  if (made.lib->initialize(mpv) < 0) {
    made.lib->terminateDestroy(mpv);
    return made;
  }
  mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
                               {MPV_RENDER_PARAM_INVALID, nullptr}};
  if (made.lib->renderContextCreate(&made.render, mpv, params) < 0) made.render = nullptr;
  if (made.render) made.lib->renderContextSetUpdateCallback(made.render, onRenderUpdate, frameWaiting);
  made.lib->observeProperty(mpv, 1, "pause", MPV_FORMAT_FLAG);
  made.lib->observeProperty(mpv, 2, "time-pos", MPV_FORMAT_DOUBLE);
  made.lib->observeProperty(mpv, 3, "duration", MPV_FORMAT_DOUBLE);
  made.lib->observeProperty(mpv, 4, "eof-reached", MPV_FORMAT_FLAG);
  made.lib->observeProperty(mpv, 5, "chapter-list", MPV_FORMAT_NODE);
  made.mpv = mpv;
  load(*made.lib, mpv, source, startSeconds);
  return made;
}

void VideoPlayer::load(const MpvLibrary& lib, mpv_handle* mpv, const std::string& source, double startSeconds) {
  std::string start = std::to_string(std::max(0.0, startSeconds));
  lib.setPropertyString(mpv, "start", start.c_str());
  int flag = 1;
  lib.setProperty(mpv, "pause", MPV_FORMAT_FLAG, &flag);
  const char* cmd[] = {"loadfile", source.c_str(), "replace", nullptr};
  lib.command(mpv, cmd);
}

void VideoPlayer::cueLoaded(const std::string& source, double startSeconds) { load(*lib_, mpv_, source, startSeconds); }

bool VideoPlayer::takeSetup(bool wait) {
  if (!wait && setup_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
  Setup made = setup_.get();
  lib_ = made.lib;
  mpv_ = made.mpv;
  render_ = made.render;
  if (!mpv_) {
    pendingCue_.reset();
    setState(State::Failed);
    notify(EventType::IoError);
    return true;
  }
  if (pendingCue_) {
    cueLoaded(pendingCue_->source, pendingCue_->startSeconds);
    pendingCue_.reset();
  }
  return true;
}
void VideoPlayer::play() {
  if (!mpv_ || !ready_) return;
  if (state_ == State::Ended) seek(0);
  int flag = 0;
  lib_->setProperty(mpv_, "pause", MPV_FORMAT_FLAG, &flag);
  setState(State::Playing);
}

void VideoPlayer::pause() {
  if (!mpv_ || !ready_) return;
  int flag = 1;
  lib_->setProperty(mpv_, "pause", MPV_FORMAT_FLAG, &flag);
  if (state_ == State::Playing) setState(State::Paused);
}

void VideoPlayer::seek(double seconds) {
  if (!mpv_ || !ready_ || !std::isfinite(seconds)) return;
  double to = std::clamp(seconds, 0.0, duration_ > 0 ? duration_ : seconds);
  std::string at = std::to_string(to);
  const char* cmd[] = {"seek", at.c_str(), "absolute+exact", nullptr};
  if (lib_->command(mpv_, cmd) < 0) return;
  seeking_ = true;
  position_ = to;
  updateTicking();
  if (state_ == State::Ended) setState(State::Paused);
  notify(EventType::Change);
}

bool VideoPlayer::shown() const {
  if (!onStage()) return false;
  for (const DisplayObject* o = this; o; o = o->parent())
    if (!o->visible()) return false;
  return true;
}

void VideoPlayer::updateTicking() {
  if (!runtime() || !onStage()) return;
  // Ticks only while something is under way, so that a paused or hidden player lets the game sleep.
  bool busy = setup_.valid() || (mpv_ && (state_ == State::Loading || state_ == State::Playing || seeking_ || firstFrameDue_ || redrawDue_));
  if (busy)
    runtime()->stage().on(EventType::FrameTick, this, &VideoPlayer::onTick);
  else
    runtime()->stage().off(EventType::FrameTick, this, &VideoPlayer::onTick);
}

void VideoPlayer::onTick() {
  // A headless clock waits for the whole set-up, so that a script meets a loaded video at the same
  // moment however busy the machine is; the window never waits.
  if (setup_.valid() && !takeSetup(config_.waitPerTickMs > 0)) return;
  if (!mpv_) return updateTicking();
  // Headless, a load or seek under way may hold the tick a little, as transfers do.
  bool waiting = state_ == State::Loading || seeking_ || firstFrameDue_;
  handleEvents(waiting ? config_.waitPerTickMs : 0);
  if (render_) {
    if (firstFrameDue_ && !frameWaiting_->load() && config_.waitPerTickMs > 0) {
      auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(config_.waitPerTickMs);
      while (!frameWaiting_->load() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    bool fresh = frameWaiting_->exchange(false) && (lib_->renderContextUpdate(render_) & MPV_RENDER_UPDATE_FRAME);
    // While hidden a playing video's frames are left undrawn; the one frame of a cue or a seek is
    // drawn, so that the picture is right the moment the player is shown.
    if ((fresh && (firstFrameDue_ || shown())) || (redrawDue_ && ready_)) {
      redrawDue_ = false;
      drawFrame();
    }
  }
  updateTicking();
}

void VideoPlayer::handleEvents(int waitMs) {
  double timeout = waitMs / 1000.0;
  while (mpv_) {
    mpv_event* e = lib_->waitEvent(mpv_, timeout);
    timeout = 0;
    if (e->event_id == MPV_EVENT_NONE) break;
    switch (e->event_id) {
      case MPV_EVENT_PLAYBACK_RESTART:
        // The cue has landed with no frame in the video output: nothing in the file could be decoded
        // (frames larger than it claimed, or broken). No picture will come, so the video has failed,
        // and a landing mpv reports after that (it tries on past the frames) has nothing to draw.
        if (state_ == State::Failed) break;
        if (state_ == State::Loading && !pictureArrived()) {
          fail();
          break;
        }
        // The cue or a seek has landed: a frame for that moment follows.
        firstFrameDue_ = true;
        if (seeking_) {
          seeking_ = false;
          notify(EventType::Change);
        }
        if (state_ == State::Loading) {
          ready_ = true;
          setState(State::Paused);
          notify(EventType::Complete);
        }
        break;
      case MPV_EVENT_END_FILE: {
        auto* end = static_cast<mpv_event_end_file*>(e->data);
        if (end && end->reason == MPV_END_FILE_REASON_ERROR && !ready_) {
          setState(State::Failed);
          notify(EventType::IoError);
        }
        break;
      }
      case MPV_EVENT_PROPERTY_CHANGE: {
        auto* p = static_cast<mpv_event_property*>(e->data);
        if (!p->data) break;
        std::string name = p->name;
        if (name == "time-pos" && p->format == MPV_FORMAT_DOUBLE && !seeking_) {
          position_ = *static_cast<double*>(p->data);
          notify(EventType::Change);
        } else if (name == "duration" && p->format == MPV_FORMAT_DOUBLE) {
          duration_ = *static_cast<double*>(p->data);
          notify(EventType::Change);
        } else if (name == "chapter-list" && p->format == MPV_FORMAT_NODE) {
          readChapters(*static_cast<mpv_node*>(p->data));
          notify(EventType::Change);
        } else if (name == "eof-reached" && p->format == MPV_FORMAT_FLAG && *static_cast<int*>(p->data)) {
          if (ready_) {
            position_ = duration_;
            setState(State::Ended);
          }
        }
        break;
      }
      default:
        break;
    }
  }
}

bool VideoPlayer::pictureArrived() const {
  int configured = 0;
  return lib_->getProperty(mpv_, "vo-configured", MPV_FORMAT_FLAG, &configured) >= 0 && configured;
}

void VideoPlayer::fail() {
  // What was loaded is let go: its decoder and demuxer hold memory for a video no one can watch.
  const char* cmd[] = {"stop", nullptr};
  lib_->command(mpv_, cmd);
  setState(State::Failed);
  notify(EventType::IoError);
}

void VideoPlayer::readChapters(const mpv_node& list) {
  chapters_.clear();
  if (list.format != MPV_FORMAT_NODE_ARRAY || !list.u.list) return;
  for (int i = 0; i < list.u.list->num; ++i) {
    const mpv_node& entry = list.u.list->values[i];
    if (entry.format != MPV_FORMAT_NODE_MAP || !entry.u.list) continue;
    Chapter c;
    for (int k = 0; k < entry.u.list->num; ++k) {
      const std::string key = entry.u.list->keys[k];
      const mpv_node& v = entry.u.list->values[k];
      if (key == "title" && v.format == MPV_FORMAT_STRING) c.title = v.u.string;
      if (key == "time" && v.format == MPV_FORMAT_DOUBLE) c.start = v.u.double_;
    }
    chapters_.push_back(std::move(c));
  }
}

void VideoPlayer::drawFrame() {
  int pw = std::max(1, static_cast<int>(std::lround(width_)));
  int ph = std::max(1, static_cast<int>(std::lround(height_)));
  if (!surface_) {
    // 32 bits a pixel with the top byte unused: what mpv's "bgr0" writes on a little-endian machine.
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, pw, ph);
    if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(surface_);
      surface_ = nullptr;
      return;
    }
  }
  cairo_surface_flush(surface_);
  int size[2] = {pw, ph};
  size_t stride = static_cast<size_t>(cairo_image_surface_get_stride(surface_));
  mpv_render_param params[] = {{MPV_RENDER_PARAM_SW_SIZE, size},
                               {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char*>("bgr0")},
                               {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                               {MPV_RENDER_PARAM_SW_POINTER, cairo_image_surface_get_data(surface_)},
                               {MPV_RENDER_PARAM_INVALID, nullptr}};
  if (lib_->renderContextRender(render_, params) < 0) return;
  cairo_surface_mark_dirty(surface_);
  firstFrameDue_ = false;
  ++framesDrawn_;
  if (!frameAsset_) {
    frameAsset_ = RasterPicture::fromSurface("video frame", surface_);
    frame_ = std::make_shared<Picture>(frameAsset_);
    frame_->setTakesInput(false);
    adoptAt(frame_, 0);
  } else {
    // The same surface holds the new frame; only the scaled copies are stale.
    frameAsset_->dropRasters();
  }
  frame_->invalidate();
}

std::string VideoPlayer::audioOutput() const {
  char* name = nullptr;
  if (!mpv_ || lib_->getProperty(mpv_, "current-ao", MPV_FORMAT_STRING, &name) < 0 || !name) return "";
  std::string out = name;
  lib_->free(name);
  return out;
}

VideoPlayer::FrameSize VideoPlayer::decodedSize() const {
  FrameSize size;
  if (!mpv_ || lib_->getProperty(mpv_, "video-dec-params/w", MPV_FORMAT_INT64, &size.width) < 0 ||
      lib_->getProperty(mpv_, "video-dec-params/h", MPV_FORMAT_INT64, &size.height) < 0)
    return {};
  return size;
}

void VideoPlayer::setState(State s) {
  if (s == state_) return;
  state_ = s;
  updateTicking();
  notify(EventType::Change);
}

void VideoPlayer::notify(EventType type) {
  if (destroyed()) return;
  Event e{};
  e.type = type;
  e.target = e.handledBy = this;
  dispatch(e);
}

}  // namespace lk
