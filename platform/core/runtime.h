// The runtime: the stage, the clock, input, sound and the application, in one object that the host
// owns and passes down. Nothing here is global.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "application.h"
#include "asset_library.h"
#include "clip.h"
#include "display_object.h"
#include "net.h"
#include "picture.h"
#include "random.h"
#include "scheduler.h"
#include "sound.h"
#include "text_box.h"

namespace lk {

// The largest stage side a host or a script may ask for.
constexpr int kMaxStageSide = 16384;
// Timelines advance at this rate everywhere.
constexpr int kFrameRate = 30;
// A touch that travels farther than this from where it was pressed is a swipe or a drag, not a tap.
// 8 density-independent pixels, the touch slop Android uses; a density of 1 makes them stage pixels.
constexpr double kTapSlopDp = 8;
// In the window at most this many ticks run per advance; later ones are dropped so that a stall never
// snowballs. Headless runs every tick.
constexpr int kWindowMaxTicksPerAdvance = 4;

class Stage : public Group {
 public:
  double pixelWidth() const { return width_; }
  double pixelHeight() const { return height_; }

 private:
  friend class Runtime;
  double width_ = 800, height_ = 480;
};

class Runtime {
 public:
  Runtime(AssetLibrary& assets, SoundBackend& soundBackend, Application::Host appHost = {});
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  Stage& stage() { return *stage_; }
  AssetLibrary& assets() { return assets_; }
  Timers& timers() { return timers_; }
  Tweens& tweens() { return tweens_; }
  Sound& sound() { return sound_; }
  Application& app() { return app_; }
  // The network; until the host sets one, loads fail (NoNet). Set it before anything loads.
  Net& net() { return *net_; }
  void setNet(std::unique_ptr<Net> net) { net_ = net ? std::move(net) : std::make_unique<NoNet>(); }
  // How text boxes are measured; until the host sets one, texts measure empty.
  const TextMeasurer& textMeasurer() const { return *textMeasurer_; }
  void setTextMeasurer(std::shared_ptr<const TextMeasurer> m) {
    textMeasurer_ = m ? std::move(m) : std::make_shared<NoTextMeasurer>();
    invalidate();
  }
  // The game's one source of chance; hosts seed it (headless runs repeat unless a seed is given).
  Random& random() { return random_; }
  // Headless runs let real time pass for transfers in flight, up to this much per tick, so that a
  // script's clock and a real server's answers stay in step (the headless host sets it; 0 in the window).
  void setNetWaitPerTick(int ms) { netWaitPerTick_ = ms; }
  int netWaitPerTick() const { return netWaitPerTick_; }

  // Services the game sets up before it starts (its settings, the rating prompt), found by type.
  template <class T>
  void provide(std::shared_ptr<T> service) {
    services_[std::type_index(typeid(T))] = std::move(service);
  }
  template <class T>
  T* service() const {
    auto it = services_.find(std::type_index(typeid(T)));
    return it == services_.end() ? nullptr : static_cast<T*>(it->second.get());
  }

  // Makes the root clip from a definition, puts it on the stage and runs its first action.
  Clip* start(std::string_view rootDefinition);
  Clip* root() const { return root_; }
  // A new clip from a definition (nullptr and a fault when it is unknown). Its first action runs
  // when it is added under the stage.
  std::shared_ptr<Clip> createClip(std::string_view definition);
  std::shared_ptr<Picture> createPicture(const std::string& name);

  // Stage size in device pixels; sends Resize when it changes.
  void resizeStage(double width, double height);

  // Clock, in microseconds since start.
  int64_t now() const { return timers_.now(); }
  // Moves the clock on by ms, running every tick, timer and tween due on the way, in time order.
  void advance(double ms);
  // Whether anything will change without input: a playing clip, a tick listener, a timer, a tween.
  bool busy() const;
  // Whether a frame tick does anything: a playing clip, a tick listener, a transfer in flight.
  bool needsTicks() const;
  // Time of the next thing due when busy: the next tick when ticks are needed, the next timer, the end
  // of the soonest tween.
  std::optional<int64_t> nextDue() const;
  // How long a host may sleep before something falls due, when msSinceAdvance of real time has passed
  // since the clock last moved: nullopt when nothing changes without input, 0 when something is late.
  std::optional<double> msUntilDue(double msSinceAdvance) const;
  uint64_t ticks() const { return tickCount_; }
  // Clock time of the next frame tick.
  int64_t nextTickTime() const { return nextTick_; }
  // Milliseconds from now to the next frame tick (what "one frame later" means to a script or test).
  double msToNextTick() const { return (nextTick_ - now()) / 1000.0; }
  void setMaxTicksPerAdvance(int n) { maxTicksPerAdvance_ = n; }  // 0: no limit

  // Pointer input in stage pixels. Mouse and touch both come here (the host takes one source).
  void pointerDown(double x, double y);
  void pointerMove(double x, double y);
  void pointerUp(double x, double y);
  bool pointerIsDown() const { return pointerDown_; }
  // Device pixels per density-independent pixel (1 on a desktop screen, 2-4 on phones).
  void setDisplayDensity(double density) { density_ = density > 0 ? density : 1; }
  double tapSlop() const { return kTapSlopDp * density_; }
  Point pointer() const { return pointer_; }
  // The object a finger at p would hit: the target of the events, or nullptr for the bare stage.
  // `leaf` gets the topmost object whose own content lies under p.
  DisplayObject* objectUnder(Point p, DisplayObject** leaf = nullptr);
  // Whether the pointer is over something with the hand cursor.
  bool handCursorAt(Point p);

  // Keyboard.
  // Into the focused input field, one character at a time: a field that moves the focus on after a
  // character (a letter box) hands the rest of the text to the next field, as separate key presses would.
  void typeText(const std::string& utf8);
  // Backspace: deletes in a focused input field, else the application hears DeleteKey (never the back
  // key: a key that corrects a letter must not close the app).
  void backspace();
  void tab();  // focus moves to the next input field a finger could reach, by tab order
  void key(EventType deviceKey);  // BackKey, MenuKey, SearchKey, LeftKey, RightKey, DownKey
  // Whether a finger at the middle of o would reach it: shown, not covered, its input on. A key that
  // stands for a tap on o answers only then.
  bool wouldTakeTap(const DisplayObject& o);
  TextBox* focus() const;
  void setFocus(TextBox* field);
  // Told true when an input field gains the focus while none had it, false when none has it any more
  // (taken away, or the field left the stage): a phone's host raises and dismisses its soft keyboard.
  void setKeyboardWanted(std::function<void(bool)> wanted) { keyboardWanted_ = std::move(wanted); }
  bool keyboardShown() const { return keyboardShown_; }
  // A display object going away: if it held the focus, nothing holds it now.
  void forgetFocus(const DisplayObject* gone);

  // Dragging (DisplayObject::beginDrag calls these).
  void beginDrag(DisplayObject* obj, bool lockCentre, std::optional<Rect> bounds);
  void endDrag(DisplayObject* obj);
  DisplayObject* dragged() const;

  // The frames of `clip` named by `labels` (most likely first) may be shown soon: their pictures, at
  // the scales they would be drawn at, go to the picture reader to be made ready ahead. Each call
  // replaces the last; nested clips count with their first frame, or with the frame `nestedLabel`
  // names where a clip standing on those frames has it (a clip its class sends there at once).
  void prepareFramesAhead(const Clip& clip, const std::vector<std::string>& labels,
                          const std::string& nestedLabel = {});
  // The frame labelled `label` of a clip of `definition` not made yet, one that starts on its first
  // frame and goes there at once, drawn under `m` (to device pixels): the pictures it adds to the
  // first frame go to the picture reader to be made ready at once (prepareFirst), so that the frame
  // that shows it finds them drawn. For the start's first screen, asked for before the game prepares.
  void prepareFirstFrame(std::string_view definition, const std::string& label, const Matrix& m);

  // Redraw bookkeeping.
  void invalidate() { dirty_ = true; }
  bool dirty() const { return dirty_; }
  void clearDirty() { dirty_ = false; }

  // Programming faults met while running (a jump to a missing label, an unknown definition): the
  // game stays silent, the script runner reports them.
  void reportFault(std::string fault);
  std::vector<std::string> takeFaults();

 private:
  void tick();
  void updateDrag();
  void noteTravel();
  void noteKeyboard();
  std::shared_ptr<Stage> stage_;
  AssetLibrary& assets_;
  Timers timers_;
  Tweens tweens_;
  RecordingSound* recording_ = nullptr;
  Sound sound_;
  Application app_;
  std::unique_ptr<Net> net_ = std::make_unique<NoNet>();
  std::shared_ptr<const TextMeasurer> textMeasurer_ = std::make_shared<NoTextMeasurer>();
  Random random_;
  int netWaitPerTick_ = 0;
  Clip* root_ = nullptr;
  int64_t nextTick_ = 0;
  uint64_t tickCount_ = 0;
  int maxTicksPerAdvance_ = 0;
  bool dirty_ = true;
  bool pointerDown_ = false;
  Point pointer_;
  Point pressedAt_;
  bool travelled_ = false;  // the pointer left the tap slop since the press
  double density_ = 1;
  std::weak_ptr<DisplayObject> pressed_;
  std::weak_ptr<DisplayObject> focus_;
  std::function<void(bool)> keyboardWanted_;
  bool keyboardShown_ = false;
  struct Drag {
    std::weak_ptr<DisplayObject> obj;
    bool lockCentre = false;
    std::optional<Rect> bounds;
    Point grab;  // pointer minus position, in the parent's space
  };
  std::optional<Drag> drag_;
  std::vector<std::string> faults_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> services_;
};

}  // namespace lk
