#include "sdl_host.h"

#include <SDL.h>
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>

#include "backends.h"
#include "first_frame_mark.h"
#include "frame_marks.h"
#include "pixel_compositor.h"
#include "renderer.h"
#include "runtime.h"
#include "screen_fit.h"
#include "script.h"
#include "sdl_library.h"
#include "sdl_sound.h"
#include "texture_compositor.h"

namespace lk {

namespace {

double realMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// SDL itself, initialised for the life of one run.
struct SdlSession {
  const SdlLibrary& sdl;
  bool ok = false;
  explicit SdlSession(const SdlLibrary& library) : sdl(library) {
    // Without this the Android back key quits the activity instead of reaching the game.
    sdl.setHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    // A mouse click must not come back as a touch as well.
    sdl.setHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    ok = sdl.init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) == 0;
  }
  ~SdlSession() { sdl.quit(); }
};

// Whether the renderer draws on the CPU: SDL's own software renderer, or OpenGL as Mesa's llvmpipe or
// another software rasteriser draws it (as under Xvfb).
bool drawsOnTheCpu(const SdlLibrary& sdl, SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (sdl.getRendererInfo(renderer, &info) != 0) return false;
  if ((info.flags & SDL_RENDERER_SOFTWARE) || (info.name && std::strcmp(info.name, "software") == 0)) return true;
  if (!info.name || std::strncmp(info.name, "opengl", 6) != 0) return false;
  // The renderer's context is current once it is made.
  using GetString = const unsigned char* (*)(unsigned);
  auto getString = reinterpret_cast<GetString>(sdl.glGetProcAddress("glGetString"));
  constexpr unsigned kGlRenderer = 0x1F01;
  const char* name = getString ? reinterpret_cast<const char*>(getString(kGlRenderer)) : nullptr;
  if (!name) return false;
  for (const char* cpu : {"llvmpipe", "softpipe", "SwiftShader", "Software Rasterizer"})
    if (std::strstr(name, cpu)) return true;
  return false;
}

// Whether a GPU may be there to draw with: a kernel graphics device (a DRM render or card node, or
// NVIDIA's own). Without one, OpenGL could only be drawn on the CPU.
bool gpuDeviceFound() {
#if defined(__linux__) && !defined(__ANDROID__)
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    std::string name = entry.path().filename().string();
    if (name.rfind("renderD", 0) == 0 || name.rfind("card", 0) == 0) return true;
  }
  return std::filesystem::exists("/dev/nvidia0", error) || std::filesystem::exists("/dev/nvidiactl", error);
#else
  return true;
#endif
}

// The window and the frame: the stage as a draw list, composed from textures on the GPU through SDL's
// renderer; or, when the GPU would be the CPU anyway, composed in memory and only what changed sent to
// the window.
class Window {
 public:
  Window(const SdlLibrary& sdl, const std::string& title, int width, int height, const std::string& compositor,
         bool fullscreen)
      : sdl_(sdl) {
    window_ = sdl_.createWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                                   (fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
    if (!window_) return;
    // Where no GPU can be reached the GL driver is never loaded (on llvmpipe it alone is a hundred
    // libraries and a fifth of a second of start-up): the frame is composed in memory at once.
    bool memory = compositor == "memory" || (compositor == "auto" && !gpuDeviceFound());
    if (!memory || !attachSurface()) {
      makeRenderer();
      if (!renderer_) return;
      if (compositor == "auto" && drawsOnTheCpu(sdl_, renderer_)) {
        compositor_.reset();  // before its renderer
        sdl_.destroyRenderer(renderer_);
        renderer_ = nullptr;
        if (!attachSurface()) makeRenderer();  // the window gives no surface: the renderer it is
      }
    }
    SDL_DisplayMode mode;
    if (sdl_.getCurrentDisplayMode(std::max(0, sdl_.getWindowDisplayIndex(window_)), &mode) == 0 &&
        mode.refresh_rate > 0)
      frameMs_ = 1000.0 / mode.refresh_rate;
    hand_ = sdl_.createSystemCursor(SDL_SYSTEM_CURSOR_HAND);
    arrow_ = sdl_.createSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    updateSize();
  }
  ~Window() {
    dropFrame();
    list_.clear();
    pixels_.forget();
    if (image_) cairo_surface_destroy(image_);
    compositor_.reset();  // before its renderer
    if (hand_) sdl_.freeCursor(hand_);
    if (arrow_) sdl_.freeCursor(arrow_);
    if (renderer_) sdl_.destroyRenderer(renderer_);
    if (window_) sdl_.destroyWindow(window_);
  }
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  bool ok() const { return window_ && (renderer_ || image_); }
  SDL_Window* sdl() const { return window_; }
  int width() const { return width_; }  // drawable pixels
  int height() const { return height_; }
  double frameMs() const { return frameMs_; }
  // Device pixels per density-independent pixel: the screen's dots per inch over 160 on a phone, the
  // drawable's pixels per window unit on a desktop (2 on a doubled HiDPI screen).
  double density() const {
#ifdef __ANDROID__
    float dpi = 0;
    if (sdl_.getDisplayDpi(sdl_.getWindowDisplayIndex(window_), &dpi, nullptr, nullptr) == 0 && dpi > 0)
      return dpi / 160.0;
#endif
    int ww = 0, wh = 0;
    sdl_.getWindowSize(window_, &ww, &wh);
    return ww > 0 && width_ > 0 ? static_cast<double>(width_) / ww : 1.0;
  }
  double lastPresent() const { return lastPresent_; }

  // Reads the drawable size; true when it changed (the frame is then made anew).
  bool updateSize() {
    int w = 0, h = 0;
    if (!renderer_ || sdl_.getRendererOutputSize(renderer_, &w, &h) != 0) sdl_.getWindowSize(window_, &w, &h);
    if (w == measuredWidth_ && h == measuredHeight_) return false;
    measuredWidth_ = width_ = w;
    measuredHeight_ = height_ = h;
    dropFrame();
    if (image_) {
      // The frame is the window's surface, whatever size the system gave it.
      if (attachSurface()) {
        width_ = cairo_image_surface_get_width(image_);
        height_ = cairo_image_surface_get_height(image_);
      } else {
        width_ = height_ = 0;  // drawn again once the window gives a surface
      }
    }
    return true;
  }
  // The device lost its textures: each raster is uploaded again.
  void dropTextures() {
    if (compositor_) compositor_->forgetTextures();
  }
  // The device lost what its render targets held: the frame is drawn whole again.
  void dropFrameKept() {
    if (compositor_) compositor_->forgetFrame();
    pixels_.forget();
  }

  // Drawable pixels to window coordinates (what a mouse reports).
  Point toWindow(double x, double y) const {
    int ww = 0, wh = 0;
    sdl_.getWindowSize(window_, &ww, &wh);
    return {width_ > 0 ? x * ww / width_ : x, height_ > 0 ? y * wh / height_ : y};
  }
  // Window coordinates (mouse) to drawable pixels.
  Point fromWindow(double x, double y) const {
    int ww = 0, wh = 0;
    sdl_.getWindowSize(window_, &ww, &wh);
    return {ww > 0 ? x * width_ / ww : x, wh > 0 ? y * height_ / wh : y};
  }

  // Lists the stage's quads and composes them on black from textures, then shows them.
  void draw(Renderer& renderer, const Stage& stage) {
    if (width_ <= 0 || height_ <= 0) return;  // minimised
    renderer.build(list_, stage, Matrix{}, width_, height_);
    if (image_) {
      pixels_.draw(list_, image_);
      std::vector<SDL_Rect> rects;
      for (const PixelRect& r : pixels_.lastAreas()) rects.push_back({r.x, r.y, r.width, r.height});
      if (!rects.empty()) sdl_.updateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
    } else {
      compositor_->draw(list_);
      sdl_.renderPresent(renderer_);
      dropFrame();
    }
    lastPresent_ = realMs();
    firstFrame_.shown();
    marks_.shown();
    renderer.endFrame();
  }
  // The last frame as the window shows it (composed again and read back), or nullptr before the first.
  cairo_surface_t* frame() {
    if (image_) return list_.width() == width_ && list_.height() == height_ ? image_ : nullptr;
    if (frame_) return frame_;
    if (width_ <= 0 || height_ <= 0 || list_.width() != width_ || list_.height() != height_) return nullptr;
    frame_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width_, height_);
    compositor_->draw(list_);
    cairo_surface_flush(frame_);
    bool read = sdl_.renderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, cairo_image_surface_get_data(frame_),
                                     cairo_image_surface_get_stride(frame_)) == 0;
    cairo_surface_mark_dirty(frame_);
    sdl_.renderPresent(renderer_);
    lastPresent_ = realMs();
    if (!read) dropFrame();
    return frame_;
  }

  // An input was taken (for the benchmarks' marks).
  void inputTaken() { marks_.input(); }

  void setHandCursor(bool hand) {
    if (hand == handShown_) return;
    handShown_ = hand;
    if (SDL_Cursor* c = hand ? hand_ : arrow_) sdl_.setCursor(c);
  }

 private:
  void makeRenderer() {
    for (Uint32 flags : {Uint32(SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC),
                         Uint32(SDL_RENDERER_PRESENTVSYNC), Uint32(0)}) {
      renderer_ = sdl_.createRenderer(window_, -1, flags);
      if (renderer_) break;
    }
    if (renderer_) compositor_ = std::make_unique<TextureCompositor>(sdl_, renderer_);
  }
  // The window's own pixels as the frame, for composing in memory; false when the window has none
  // that cairo can draw on.
  bool attachSurface() {
    if (image_) cairo_surface_destroy(image_);
    image_ = nullptr;
    pixels_.forget();
    // The system's own window memory, not a GPU texture standing in for it.
    sdl_.setHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Surface* surface = sdl_.getWindowSurface(window_);
    // 32 bits with red, green and blue where cairo keeps them, and pixels that stay where they are.
    if (!surface || SDL_MUSTLOCK(surface) || surface->format->BytesPerPixel != 4 ||
        surface->format->Rmask != 0xFF0000 || surface->format->Gmask != 0xFF00 || surface->format->Bmask != 0xFF)
      return false;
    image_ = cairo_image_surface_create_for_data(static_cast<unsigned char*>(surface->pixels), CAIRO_FORMAT_RGB24,
                                                 surface->w, surface->h, surface->pitch);
    if (cairo_surface_status(image_) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(image_);
      image_ = nullptr;
      return false;
    }
    return true;
  }
  void dropFrame() {
    if (frame_) cairo_surface_destroy(frame_);
    frame_ = nullptr;
  }
  const SdlLibrary& sdl_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<TextureCompositor> compositor_;
  PixelCompositor pixels_;             // composing in memory
  cairo_surface_t* image_ = nullptr;   // the window's surface, when composing in memory
  DrawList list_;
  cairo_surface_t* frame_ = nullptr;  // read back for shots and pixel checks
  SDL_Cursor* hand_ = nullptr;
  SDL_Cursor* arrow_ = nullptr;
  bool handShown_ = false;
  int width_ = 0, height_ = 0;
  int measuredWidth_ = 0, measuredHeight_ = 0;  // the size the window or renderer last told
  double frameMs_ = 1000.0 / 60;
  double lastPresent_ = 0;
  FirstFrameMark firstFrame_;
  FrameMarks marks_;
};

// Runs the runtime in the window: events in, real time on, frames out.
class WindowHost : public ScriptTarget {
 public:
  WindowHost(const SdlLibrary& sdl, Window& window, AssetLibrary& assets, SoundBackend& sound, bool scripted,
             bool touch)
      : sdl_(sdl),
        window_(window),
        scripted_(scripted),
        touch_(touch),
        runtime_(assets, sound,
                 Application::Host{
                     [&sdl](bool on) { on ? sdl.disableScreenSaver() : sdl.enableScreenSaver(); },
                     [&sdl](const std::string& url) { sdl.openUrl(url.c_str()); },
                     // As on a phone, the system's back action closes the app.
                     [this] { runtime_.app().exit(0); },
                 }) {
    installBackends(runtime_);
    // A script expects every tick it waits for, as it gets headless.
    if (!scripted_) runtime_.setMaxTicksPerAdvance(kWindowMaxTicksPerAdvance);
    runtime_.resizeStage(window_.width(), window_.height());
    runtime_.setDisplayDensity(window_.density());
    lastAdvance_ = realMs();
  }

  Runtime& runtime() override { return runtime_; }
  bool quit() const { return quit_; }

  // The interactive loop: returns the exit code.
  int loop() {
    for (;;) {
      advanceToNow();
      if (auto code = runtime_.app().exitCode()) return *code;
      if (quit_) return 0;
      drawIfDirty();
      // A broken asset met where it is first used (a picture, a label) stops the game as one met at
      // start-up does: what is left would be a house missing a piece.
      if (auto faults = runtime_.takeFaults(); !faults.empty()) {
        for (auto& f : faults) std::cerr << "latchkey: " << f << "\n";
        return 1;
      }
      waitForEvents(-1);
    }
  }

  // Script time: exactly ms on the runtime clock, spent in real time with the window live.
  void advance(double ms) override {
    int64_t end = runtime_.now() + static_cast<int64_t>(std::llround(std::max(0.0, ms) * 1000.0));
    lastAdvance_ = realMs();
    while (runtime_.now() < end) {
      double left = (end - runtime_.now()) / 1000.0;
      if (quit_) {
        // Once the window is closed the rest of the script runs without waiting.
        runtime_.advance(left);
        break;
      }
      waitForEvents(left);
      advanceToNow(left);
      drawIfDirty();
    }
    drawIfDirty();
  }

  void resize(int width, int height) override {
    // The window follows; the stage takes whatever drawable size the window ends up with.
    sdl_.setWindowSize(window_.sdl(), width, height);
    double until = realMs() + 1000;
    while (realMs() < until) {
      SDL_Event ev;
      if (sdl_.waitEventTimeout(&ev, 20)) handle(ev);
      window_.updateSize();
      if (window_.width() == width && window_.height() == height) break;
    }
    runtime_.resizeStage(window_.width(), window_.height());
    drawIfDirty();
  }

  bool shot(const std::string& path, std::string* error) override {
    cairo_surface_t* frame = shownFrame(error);
    if (!frame) return false;
    cairo_status_t status = cairo_surface_write_to_png(frame, path.c_str());
    if (status != CAIRO_STATUS_SUCCESS) {
      if (error) *error = "cannot write " + path + ": " + cairo_status_to_string(status);
      return false;
    }
    return true;
  }

  std::optional<uint32_t> pixel(int x, int y, std::string* error) override {
    cairo_surface_t* frame = shownFrame(error);
    if (!frame) return std::nullopt;
    int w = cairo_image_surface_get_width(frame), h = cairo_image_surface_get_height(frame);
    if (x < 0 || y < 0 || x >= w || y >= h) {
      if (error) *error = "lies outside the " + std::to_string(w) + "x" + std::to_string(h) + " window";
      return std::nullopt;
    }
    const unsigned char* row =
        cairo_image_surface_get_data(frame) + y * cairo_image_surface_get_stride(frame);
    return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
  }

  bool windowClosed() const { return closed_; }

  // A script's input goes through SDL's queue and the same handling as a person's.
  void pointerDown(double x, double y) override {
    touch_ ? sendFinger(SDL_FINGERDOWN, x, y) : sendMouse(SDL_MOUSEBUTTONDOWN, x, y);
  }
  void pointerMove(double x, double y) override {
    touch_ ? sendFinger(SDL_FINGERMOTION, x, y) : sendMouse(SDL_MOUSEMOTION, x, y);
  }
  void pointerUp(double x, double y) override {
    touch_ ? sendFinger(SDL_FINGERUP, x, y) : sendMouse(SDL_MOUSEBUTTONUP, x, y);
  }
  void key(EventType deviceKey) override {
    SDL_Event ev{};
    ev.type = SDL_KEYDOWN;
    ev.key.windowID = kScriptWindowId;
    ev.key.state = SDL_PRESSED;
    ev.key.keysym.scancode = deviceKey == EventType::BackKey    ? SDL_SCANCODE_AC_BACK
                             : deviceKey == EventType::MenuKey  ? SDL_SCANCODE_MENU
                             : deviceKey == EventType::LeftKey  ? SDL_SCANCODE_LEFT
                             : deviceKey == EventType::RightKey ? SDL_SCANCODE_RIGHT
                             : deviceKey == EventType::DownKey  ? SDL_SCANCODE_DOWN
                                                                : SDL_SCANCODE_AC_SEARCH;
    send(ev);
  }
  void backspace() override {
    SDL_Event ev{};
    ev.type = SDL_KEYDOWN;
    ev.key.windowID = kScriptWindowId;
    ev.key.state = SDL_PRESSED;
    ev.key.keysym.scancode = SDL_SCANCODE_BACKSPACE;
    send(ev);
  }
  void typeText(const std::string& utf8) override {
    // SDL carries text in pieces of at most 31 bytes; cut between characters.
    size_t at = 0;
    while (at < utf8.size()) {
      size_t n = std::min<size_t>(31, utf8.size() - at);
      while (n > 1 && at + n < utf8.size() && (static_cast<unsigned char>(utf8[at + n]) & 0xC0) == 0x80) --n;
      SDL_Event ev{};
      ev.type = SDL_TEXTINPUT;
      ev.text.windowID = kScriptWindowId;
      std::memcpy(ev.text.text, utf8.data() + at, n);
      ev.text.text[n] = '\0';
      send(ev);
      at += n;
    }
  }

 private:
  // Blocks until an event comes or something falls due (never longer than capMs; < 0 for no cap), then
  // handles every pending event. Nothing due and nothing to draw: it sleeps until input.
  void waitForEvents(double capMs) {
    std::optional<double> wait = runtime_.msUntilDue(realMs() - lastAdvance_);
    if (runtime_.tweens().any()) {
      // Tweens move every displayed frame. Vsync paces the presents; should it not block, this still
      // keeps to two presents a display frame rather than spinning.
      double frame = std::max(0.0, window_.lastPresent() + window_.frameMs() / 2 - realMs());
      wait = std::min(wait.value_or(frame), frame);
    }
    if (runtime_.dirty()) wait = 0;  // a frame is still to be drawn
    if (capMs >= 0) wait = std::min(wait.value_or(capMs), capMs);
    SDL_Event ev;
    bool got;
    if (!wait) {
      got = sdl_.waitEvent(&ev);
    } else {
      int ms = static_cast<int>(std::ceil(std::clamp(*wait, 0.0, 1e6)));
      got = ms > 0 ? sdl_.waitEventTimeout(&ev, ms) : sdl_.pollEvent(&ev);
    }
    if (!got) return;
    // Timers and ticks that fell due while waiting run before the input that follows them.
    if (!scripted_) advanceToNow();
    handle(ev);
    while (sdl_.pollEvent(&ev)) handle(ev);
  }

  // Moves the runtime clock on by the real time since the last advance, at most maxMs.
  void advanceToNow(double maxMs = 1e300) {
    double now = realMs();
    double ms = std::min(maxMs, std::max(0.0, now - lastAdvance_));
    lastAdvance_ = std::min(now, lastAdvance_ + ms);
    runtime_.advance(ms);
  }

  void drawFrame() {
    window_.draw(renderer_, runtime_.stage());
    runtime_.clearDirty();
    if (renderer_.wantsAnotherFrame()) runtime_.invalidate();
  }

  void drawIfDirty() {
    if (!runtime_.dirty()) return;
    drawFrame();
    // Things move under a resting mouse too.
    if (!scripted_ && mouseInside_ && source_ != Source::Finger)
      window_.setHandCursor(runtime_.handCursorAt(mouse_));
  }

  cairo_surface_t* shownFrame(std::string* error) {
    if (runtime_.dirty() || !window_.frame()) drawFrame();
    if (!window_.frame()) {
      if (error) *error = "the window shows nothing (it has no size)";
      return nullptr;
    }
    return window_.frame();
  }

  static constexpr Uint32 kScriptWindowId = 0xFFFFFFF0u;  // marks the events a script sends
  static constexpr SDL_TouchID kScriptTouchId = 0x5C12;     // the touch device a script's fingers use

  void sendMouse(Uint32 type, double x, double y) {
    Point w = window_.toWindow(x, y);
    SDL_Event ev{};
    ev.type = type;
    if (type == SDL_MOUSEMOTION) {
      ev.motion.windowID = kScriptWindowId;
      ev.motion.x = static_cast<Sint32>(std::lround(w.x));
      ev.motion.y = static_cast<Sint32>(std::lround(w.y));
      ev.motion.state = runtime_.pointerIsDown() ? SDL_BUTTON_LMASK : 0;
    } else {
      ev.button.windowID = kScriptWindowId;
      ev.button.button = SDL_BUTTON_LEFT;
      ev.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      ev.button.clicks = 1;
      ev.button.x = static_cast<Sint32>(std::lround(w.x));
      ev.button.y = static_cast<Sint32>(std::lround(w.y));
    }
    send(ev);
  }

  // A touch screen reports fingers in fractions of the window.
  void sendFinger(Uint32 type, double x, double y) {
    SDL_Event ev{};
    ev.type = type;
    ev.tfinger.touchId = kScriptTouchId;
    ev.tfinger.fingerId = 1;
    ev.tfinger.windowID = kScriptWindowId;
    ev.tfinger.x = window_.width() > 0 ? static_cast<float>(x / window_.width()) : 0;
    ev.tfinger.y = window_.height() > 0 ? static_cast<float>(y / window_.height()) : 0;
    ev.tfinger.pressure = type == SDL_FINGERUP ? 0 : 1;
    send(ev);
  }

  // Queues an event and handles everything queued up to it, then shows the result.
  void send(SDL_Event& ev) {
    sdl_.pushEvent(&ev);
    SDL_Event next;
    while (sdl_.pollEvent(&next)) handle(next);
    drawIfDirty();
  }

  static Uint32 windowIdOf(const SDL_Event& ev) {
    switch (ev.type) {
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        return ev.button.windowID;
      case SDL_MOUSEMOTION:
        return ev.motion.windowID;
      case SDL_KEYDOWN:
        return ev.key.windowID;
      case SDL_TEXTINPUT:
        return ev.text.windowID;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP:
        return ev.tfinger.windowID;
      default:
        return 0;
    }
  }

  void handle(const SDL_Event& ev) {
    switch (ev.type) {
      case SDL_QUIT:
        quit_ = true;
        closed_ = true;
        return;
      case SDL_WINDOWEVENT:
        switch (ev.window.event) {
          case SDL_WINDOWEVENT_SIZE_CHANGED:
          case SDL_WINDOWEVENT_RESIZED:
            if (window_.updateSize()) {
              runtime_.resizeStage(window_.width(), window_.height());
              runtime_.setDisplayDensity(window_.density());
            }
            runtime_.invalidate();
            break;
          case SDL_WINDOWEVENT_LEAVE:
            mouseInside_ = false;
            break;
          case SDL_WINDOWEVENT_EXPOSED:
            runtime_.invalidate();
            break;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            if (!scripted_) runtime_.app().setActive(true);
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            if (!scripted_) runtime_.app().setActive(false);
            break;
        }
        return;
      case SDL_APP_WILLENTERBACKGROUND:
        runtime_.app().setActive(false);
        return;
      case SDL_APP_DIDENTERFOREGROUND:
        runtime_.app().setActive(true);
        return;
      case SDL_RENDER_TARGETS_RESET:
      case SDL_RENDER_DEVICE_RESET:
        if (ev.type == SDL_RENDER_DEVICE_RESET) window_.dropTextures();
        window_.dropFrameKept();
        runtime_.invalidate();
        return;
    }
    // A script plays alone: the person watching cannot tap into it.
    if (scripted_ && windowIdOf(ev) != kScriptWindowId) return;
    if (ev.type == SDL_MOUSEBUTTONDOWN || ev.type == SDL_MOUSEBUTTONUP || ev.type == SDL_FINGERDOWN ||
        ev.type == SDL_FINGERUP || ev.type == SDL_KEYDOWN || ev.type == SDL_TEXTINPUT)
      window_.inputTaken();
    switch (ev.type) {
      case SDL_MOUSEBUTTONDOWN:
        if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT) return;
        mouse_ = window_.fromWindow(ev.button.x, ev.button.y);
        if (source_ != Source::None) return;
        source_ = Source::Mouse;
        runtime_.pointerDown(mouse_.x, mouse_.y);
        return;
      case SDL_MOUSEMOTION:
        if (ev.motion.which == SDL_TOUCH_MOUSEID) return;
        mouse_ = window_.fromWindow(ev.motion.x, ev.motion.y);
        mouseInside_ = true;
        if (source_ == Source::Finger) return;
        runtime_.pointerMove(mouse_.x, mouse_.y);
        window_.setHandCursor(runtime_.handCursorAt(mouse_));
        return;
      case SDL_MOUSEBUTTONUP:
        if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT) return;
        mouse_ = window_.fromWindow(ev.button.x, ev.button.y);
        if (source_ != Source::Mouse) return;
        source_ = Source::None;
        runtime_.pointerUp(mouse_.x, mouse_.y);
        return;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        if (ev.tfinger.touchId == SDL_MOUSE_TOUCHID) return;
        // One finger drives the pointer; others are ignored until it lifts.
        double x = ev.tfinger.x * window_.width(), y = ev.tfinger.y * window_.height();
        if (ev.type == SDL_FINGERDOWN) {
          if (source_ != Source::None) return;
          source_ = Source::Finger;
          finger_ = ev.tfinger.fingerId;
          runtime_.pointerDown(x, y);
        } else if (source_ == Source::Finger && ev.tfinger.fingerId == finger_) {
          if (ev.type == SDL_FINGERMOTION) {
            runtime_.pointerMove(x, y);
          } else {
            source_ = Source::None;
            runtime_.pointerUp(x, y);
          }
        }
        return;
      }
      case SDL_TEXTINPUT:
        runtime_.typeText(ev.text.text);
        return;
      case SDL_KEYDOWN:
        key(ev.key);
        return;
    }
  }

  void key(const SDL_KeyboardEvent& k) {
    switch (k.keysym.scancode) {
      case SDL_SCANCODE_BACKSPACE:
        // Held down it keeps deleting, as it does in any text.
        runtime_.backspace();
        return;
      case SDL_SCANCODE_ESCAPE:
      case SDL_SCANCODE_AC_BACK:
        if (!k.repeat) runtime_.key(EventType::BackKey);
        return;
      case SDL_SCANCODE_MENU:
      case SDL_SCANCODE_APPLICATION:
        if (!k.repeat) runtime_.key(EventType::MenuKey);
        return;
      case SDL_SCANCODE_AC_SEARCH:
        if (!k.repeat) runtime_.key(EventType::SearchKey);
        return;
      // An arrow key is one step, as a tap on an arrow is: holding it does not walk on.
      case SDL_SCANCODE_LEFT:
        if (!k.repeat) runtime_.key(EventType::LeftKey);
        return;
      case SDL_SCANCODE_RIGHT:
        if (!k.repeat) runtime_.key(EventType::RightKey);
        return;
      case SDL_SCANCODE_DOWN:
        if (!k.repeat) runtime_.key(EventType::DownKey);
        return;
      case SDL_SCANCODE_TAB:
        runtime_.tab();
        return;
      default:
        return;
    }
  }

  enum class Source { None, Mouse, Finger };
  const SdlLibrary& sdl_;
  Window& window_;
  bool scripted_;
  bool touch_;
  Runtime runtime_;
  Renderer renderer_;
  double lastAdvance_ = 0;
  bool quit_ = false;
  bool closed_ = false;
  Source source_ = Source::None;
  SDL_FingerID finger_ = 0;
  Point mouse_;
  bool mouseInside_ = false;
};

}  // namespace

int runWindow(const HostOptions& options, const GameSetup& game, AssetLibrary& assets, const ClassRegistry&) {
  std::string error;
  std::shared_ptr<const SdlLibrary> library = SdlLibrary::open(&error);
  if (!library) {
    std::cerr << "latchkey: the window needs SDL2, which cannot be loaded: " << error
              << "\nlatchkey: install it (Debian: libsdl2-2.0-0), or run with --headless --script FILE\n";
    return 1;
  }
  const SdlLibrary& sdl = *library;
  SdlSession session(sdl);
  if (!session.ok) {
    std::cerr << "latchkey: cannot start SDL: " << sdl.getError() << "\n";
    return 1;
  }
  // The screen saver stays allowed unless the game asks to keep the screen awake.
  sdl.enableScreenSaver();
  SDL_Rect usable{0, 0, 0, 0};
  if (sdl.getDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, 0, 0};
  ScreenFit fit = fitToScreen(options.width, options.height, usable.w, usable.h, options.fullscreen, options.touch);
  Window window(sdl, game.title, options.width, options.height, options.compositor, fit.fullscreen);
  if (!window.ok()) {
    std::cerr << "latchkey: cannot open a window: " << sdl.getError() << "\n";
    return 1;
  }
  SdlMixerSound mixer;
  // The music and the effects are decoded while the title is shown, not before its first frame.
  std::vector<std::string> soundFiles;
  for (const std::string& name : assets.soundNames()) soundFiles.push_back(assets.sound(name)->path);
  mixer.prepare(soundFiles);
  bool scripted = !options.script.empty();
  // A script checks which sounds started, so a recorder sits in front of the mixer.
  std::optional<SoundRecorder> recorder;
  if (scripted) recorder.emplace(mixer);
  SoundBackend& sound = recorder ? static_cast<SoundBackend&>(*recorder) : mixer;

  WindowHost host(sdl, window, assets, sound, scripted, fit.touch);
  Runtime& rt = host.runtime();
  HostOptions withPrefs = options;
  // A run given its own settings (a test's, say) keeps its memory only where --data says: never in the
  // user's folder, where it would change what the user's own runs remember.
  if (!options.dataDir.empty()) {
    withPrefs.prefDir = options.dataDir;
  } else if (!game.prefsName.empty() && options.settings.empty()) {
    if (char* pref = sdl.getPrefPath(game.prefsName.c_str(), game.prefsName.c_str())) {
      withPrefs.prefDir = pref;
      sdl.free(pref);
    }
  }
  if (!prepareGame(game, rt, withPrefs)) return 1;
  if (!rt.start(game.rootDefinition)) {
    for (auto& f : rt.takeFaults()) std::cerr << "latchkey: " << f << "\n";
    std::cerr << "latchkey: cannot start " << game.rootDefinition << "\n";
    return 1;
  }
  // A desktop keyboard types into the fields at any time; a phone's soft keyboard comes up only while a
  // field has the focus, and goes once none has.
  if (sdl.hasScreenKeyboardSupport())
    rt.setKeyboardWanted([&sdl](bool wanted) { wanted ? sdl.startTextInput() : sdl.stopTextInput(); });
  else
    sdl.startTextInput();
  int code;
  if (scripted) {
    code = runScriptFile(options.script, host, game, std::cerr);
    if (host.windowClosed() && code == 0) {
      std::cerr << options.script << ": the window was closed before the script ended\n";
      code = 1;
    }
  } else {
    code = host.loop();
  }
  sdl.stopTextInput();
  return code;
}

}  // namespace lk
