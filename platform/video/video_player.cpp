#include "video_player.h"

#include <cairo.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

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
  if (!mpv_) {
    if (!lib_) lib_ = MpvLibrary::open(config_.library.empty() ? MpvLibrary::defaultFile() : config_.library);
    mpv_ = lib_ ? lib_->create() : nullptr;
    if (!mpv_) {
      setState(State::Failed);
      notify(EventType::IoError);
      return;
    }
    // Our own controls and nothing of mpv's: no window, no key bindings, no scripts or config files,
    // no helper that fetches pages, and only plain files and web transfers as sources.
    lib_->setOptionString(mpv_, "vo", "libmpv");
    lib_->setOptionString(mpv_, "ao", config_.audio ? "pulse,alsa,sdl,null" : "null");
    lib_->setOptionString(mpv_, "config", "no");
    lib_->setOptionString(mpv_, "terminal", "no");
    lib_->setOptionString(mpv_, "input-default-bindings", "no");
    lib_->setOptionString(mpv_, "input-vo-keyboard", "no");
    lib_->setOptionString(mpv_, "osc", "no");
    lib_->setOptionString(mpv_, "load-scripts", "no");
    lib_->setOptionString(mpv_, "ytdl", "no");
    lib_->setOptionString(mpv_, "idle", "yes");
    lib_->setOptionString(mpv_, "keep-open", "yes");
    lib_->setOptionString(mpv_, "hwdec", "no");
    lib_->setOptionString(mpv_, "sub-auto", "no");
    lib_->setOptionString(mpv_, "audio-file-auto", "no");
    lib_->setOptionString(mpv_, "demuxer-lavf-o", "protocol_whitelist=[file,http,https,tcp,tls,crypto]");
    lib_->setOptionString(mpv_, "network-timeout", "15");
    if (lib_->initialize(mpv_) < 0) {
      lib_->terminateDestroy(mpv_);
      mpv_ = nullptr;
      setState(State::Failed);
      notify(EventType::IoError);
      return;
    }
    mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    if (lib_->renderContextCreate(&render_, mpv_, params) < 0) render_ = nullptr;
    if (render_) lib_->renderContextSetUpdateCallback(render_, onRenderUpdate, frameWaiting_.get());
    lib_->observeProperty(mpv_, 1, "pause", MPV_FORMAT_FLAG);
    lib_->observeProperty(mpv_, 2, "time-pos", MPV_FORMAT_DOUBLE);
    lib_->observeProperty(mpv_, 3, "duration", MPV_FORMAT_DOUBLE);
    lib_->observeProperty(mpv_, 4, "eof-reached", MPV_FORMAT_FLAG);
  }
  std::string start = std::to_string(std::max(0.0, startSeconds));
  lib_->setPropertyString(mpv_, "start", start.c_str());
  int flag = 1;
  lib_->setProperty(mpv_, "pause", MPV_FORMAT_FLAG, &flag);
  const char* cmd[] = {"loadfile", source.c_str(), "replace", nullptr};
  lib_->command(mpv_, cmd);
  setState(State::Loading);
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
  bool busy = mpv_ && (state_ == State::Loading || state_ == State::Playing || seeking_ || firstFrameDue_ || redrawDue_);
  if (busy)
    runtime()->stage().on(EventType::FrameTick, this, &VideoPlayer::onTick);
  else
    runtime()->stage().off(EventType::FrameTick, this, &VideoPlayer::onTick);
}

void VideoPlayer::onTick() {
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
