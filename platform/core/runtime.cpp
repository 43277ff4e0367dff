/*
 * Drives one running scene: it finds what lies under the pointer, turns pointer and key input into
 * events, and moves a microsecond clock along while timers, tweens and frame ticks fall due. The
 * clock goes from one due time to the next in advance(), which calls tick() to poll the network
 * and move the clips on. Pointer calls go through hitTest to a target, then bubble an event up its
 * parents. The pressed, focused and dragged objects are held by weak pointers, so each use first
 * checks that they still exist.
 */
#include "runtime.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

#include "sketch.h"

namespace lk {

namespace {

// Worked out from the tick number instead of adding up a rounded period, so rounding does not
// build up: ticks 1, 2 and 3 fall at 33333, 66666 and 100000 us.
int64_t tickTime(uint64_t k) { return static_cast<int64_t>((k * 1000000ull) / kFrameRate); }

struct Hit {
  DisplayObject* target = nullptr;  // interactive object that takes the event
  DisplayObject* leaf = nullptr;    // topmost object whose own content is under the point
};

// The point is taken into each child's space by the inverse of the child's matrix. The clip is
// tested before the children, so it cuts them off as well as the object's own content.
bool subtreeContains(const DisplayObject& o, Point local) {
  if (!o.visible()) return false;
  if (o.clipRect() && !o.clipRect()->contains(local)) return false;
  for (int i = o.childCount() - 1; i >= 0; --i) {
    const DisplayObject* c = o.childAt(i);
    if (subtreeContains(*c, c->localMatrix().inverted().apply(local))) return true;
  }
  return o.touches(local);
}

// Must keep the same visibility and clip rules as subtreeContains, or hitTest could return a
// target without its leaf. Children go from last to first, so the topmost match wins.
DisplayObject* topLeaf(DisplayObject& o, Point local) {
  if (!o.visible()) return nullptr;
  if (o.clipRect() && !o.clipRect()->contains(local)) return nullptr;
  for (int i = o.childCount() - 1; i >= 0; --i) {
    DisplayObject* c = o.childAt(i);
    if (auto* l = topLeaf(*c, c->localMatrix().inverted().apply(local))) return l;
  }
  return o.touches(local) ? &o : nullptr;
}

// Finds the interactive object under a point the way a finger meets it: hidden objects and clipped
// areas are skipped; an object with its own input off is transparent; an object whose children's input
// is off takes the hits of its whole subtree.
Hit hitTest(DisplayObject& o, Point local) {
  if (!o.visible()) return {};
  if (o.clipRect() && !o.clipRect()->contains(local)) return {};
  // A miss here returns an empty hit, and the caller then goes on to the siblings underneath.
  if (o.interactive() && !o.childrenTakeInput()) {
    if (o.takesInput() && subtreeContains(o, local)) return {&o, topLeaf(o, local)};
    return {};
  }
  for (int i = o.childCount() - 1; i >= 0; --i) {
    DisplayObject* c = o.childAt(i);
    Point p = c->localMatrix().inverted().apply(local);
    if (c->interactive()) {
      Hit h = hitTest(*c, p);
      if (h.target) return h;
    } else if (subtreeContains(*c, p)) {
      // Shapes, pictures and display text belong to their nearest interactive ancestor.
      if (o.interactive() && o.takesInput()) return {&o, topLeaf(*c, p)};
    }
  }
  if (o.interactive() && o.takesInput() && o.touches(local)) return {&o, &o};
  return {};
}

}  // namespace

Runtime::Runtime(AssetLibrary& assets, SoundBackend& soundBackend, Application::Host appHost)
    : stage_(std::make_shared<Stage>()),
      assets_(assets),
      recording_(dynamic_cast<RecordingSound*>(&soundBackend)),
      sound_(soundBackend, &assets),
      app_(std::move(appHost)) {
  stage_->setName("stage");
  stage_->setRuntime(this);
  // The first tick falls one period after the start, at 33333 us, not at 0.
  nextTick_ = tickTime(1);
}

// The loop relies on destroy() taking the child out of the stage; a child that stayed would keep
// it from ending.
Runtime::~Runtime() {
  // Tear the tree down while the runtime still exists for the objects' clean-up.
  auto s = stage_;
  while (s->childCount() > 0) s->childAt(s->childCount() - 1)->destroy();
}

namespace {

// The pictures a frame of a definition stands, under m; nested clips with their first frame, a few
// levels deep (deeper ones are small and made on the frame path soon enough).
// Children that stand on the frame shown now (`shown`, 0 for none) are skipped: they stay, and are on
// screen already or hidden.
void collectPictures(AssetLibrary& assets, const ClipDefinition& def, int frame, int shown, const Matrix& m,
                     int depth, std::vector<PictureAhead>& out,
                     std::set<std::tuple<const PictureAsset*, long long, long long>>& seen,
                     const std::string& nestedLabel = {}) {
  for (const ChildSpec& spec : def.children) {
    // With frame 5 wanted and frame 1 shown, a child covering frames 1 to 9 is skipped and one
    // covering 4 to 6 is collected.
    if (!spec.covers(frame) || (shown && spec.covers(shown))) continue;
    FrameProps p = spec.propsAt(frame);
    if (!p.visible || p.alpha <= 0) continue;
    Matrix cm = m * Matrix::compose(p.x, p.y, p.scaleX, p.scaleY, p.rotation);
    auto add = [&](const std::string& name) {
      auto asset = assets.picture(name);
      // The lengths of the matrix's two axes give the scale whatever the rotation. The test below
      // also turns away a zero scale and NaN, as neither compares greater than 0.
      double sx = std::hypot(cm.a, cm.b), sy = std::hypot(cm.c, cm.d);
      if (!asset || !(sx > 0 && sy > 0)) return;
      // Scales count as equal when they agree to a thousandth: 0.5 and 0.5004 both give 500, so
      // the picture is listed once, at the scale met first.
      auto key = std::make_tuple(asset.get(), std::llround(sx * 1000), std::llround(sy * 1000));
      if (seen.insert(key).second) out.push_back({std::move(asset), sx, sy});
    };
    if (spec.kind == ChildKind::Picture) {
      add(spec.source);
    } else if (spec.kind == ChildKind::Clip && depth < 4) {
      if (const ClipDefinition* inner = assets.definition(spec.source)) {
        // Pictures that the clip's class names are added as well as the children of its
        // definition, at the clip's own scale.
        if (inner->classInfo)
          for (const std::string& name : inner->classInfo->paints) add(name);
        // frameOf gives 0 for a label the clip lacks, which falls back to frame 1 below. The label
        // is not passed further down, so it counts only for clips directly on the wanted frame.
        int start = nestedLabel.empty() ? 0 : inner->frameOf(nestedLabel);
        collectPictures(assets, *inner, start ? start : 1, 0, cm, depth + 1, out, seen);
      }
    }
  }
}

}  // namespace

void Runtime::prepareFramesAhead(const Clip& clip, const std::vector<std::string>& labels,
                                 const std::string& nestedLabel) {
  const ClipDefinition* def = clip.definition();
  if (!def || !assets_.readsPictures()) return;
  int shown = clip.shownFrame();
  std::vector<PictureAhead> pictures;
  // One set serves all labels, so a picture that several frames share keeps its place under the
  // first, most likely label.
  std::set<std::tuple<const PictureAsset*, long long, long long>> seen;
  Matrix m = clip.fullMatrix();
  for (const std::string& label : labels)
    if (int frame = def->frameOf(label))
      collectPictures(assets_, *def, frame, shown, m, 0, pictures, seen, nestedLabel);
  assets_.pictureReader().prepareAhead(std::move(pictures));
}

void Runtime::prepareFirstFrame(std::string_view definition, const std::string& label, const Matrix& m) {
  const ClipDefinition* def = assets_.definition(definition);
  if (!def || !assets_.readsPictures()) return;
  int frame = def->frameOf(label);
  if (!frame) return;
  std::vector<PictureAhead> pictures;
  // Needed by collectPictures to list each picture and scale once.
  std::set<std::tuple<const PictureAsset*, long long, long long>> seen;
  // What stands on the first frame too is made with the clip, and shown or hidden by it already.
  collectPictures(assets_, *def, frame, frame == 1 ? 0 : 1, m, 0, pictures, seen);
  assets_.pictureReader().prepareFirst(std::move(pictures));
}

Clip* Runtime::start(std::string_view rootDefinition) {
  auto clip = createClip(rootDefinition);
  if (!clip) return nullptr;
  // Set before the clip is adopted, so that root() already answers while the first action runs.
  root_ = clip.get();
  stage_->adopt(clip);  // reaching the stage runs its first action
  return root_;
}

std::shared_ptr<Clip> Runtime::createClip(std::string_view definition) {
  const ClipDefinition* def = assets_.definition(definition);
  if (!def) {
    reportFault("no clip definition '" + std::string(definition) + "'");
    return nullptr;
  }
  // A definition tied to a class is built by that class; any other becomes a plain Clip.
  const ClassInfo* info = def->classInfo;
  auto clip = info ? info->make() : std::make_shared<Clip>();
  clip->initialise(def, this);
  return clip;
}

std::shared_ptr<Picture> Runtime::createPicture(const std::string& name) {
  std::string broken;
  // The two faults are separate: a missing asset gives the first, and a message left in `broken`
  // gives the second. The caller gets a Picture in either case, with a null asset when none was
  // found.
  auto asset = assets_.picture(name, &broken);
  if (!asset) reportFault("no picture '" + name + "'");
  if (!broken.empty()) reportFault(broken);
  auto pic = std::make_shared<Picture>(asset);
  pic->setRuntime(this);
  return pic;
}

void Runtime::resizeStage(double width, double height) {
  // Told even when the size is the stage's first one, which a new reader has not heard yet.
  assets().pictureReader().screenResized(width, height);
  // An unchanged size stops here, so no redraw is asked for and Resize is not sent.
  if (width == stage_->width_ && height == stage_->height_) return;
  stage_->width_ = width;
  stage_->height_ = height;
  invalidate();
  Event e{EventType::Resize};
  e.target = e.handledBy = stage_.get();
  stage_->dispatch(e);
}

// Each pass picks the earliest of the target, the next timer, the next tween end and the next
// tick. At that time tweens move first, then timers run, then the tick, so a timer due together
// with a tick runs before it. From time 0, advance(100) runs ticks at 33333, 66666 and 100000 us.
void Runtime::advance(double ms) {
  int64_t target = timers_.now() + static_cast<int64_t>(std::llround(std::max(0.0, ms) * 1000.0));
  int ticksRun = 0;
  for (;;) {
    int64_t t = target;
    if (auto d = timers_.nextDue(); d && *d < t) t = *d;
    // An end that already lies behind the clock is handled now, so that it does not pull the clock
    // back.
    if (auto e = tweens_.nextEnd(); e && *e < t) t = std::max(*e, timers_.now());
    if (nextTick_ < t) t = nextTick_;
    timers_.advanceClock(t);
    tweens_.setNow(t);
    tweens_.update(t);
    timers_.runDue(t);
    if (t >= nextTick_) {
      // With a limit of 4, advance(1000) from time 0 runs the ticks up to 133333 us. At 166666 the
      // count jumps from 4 to 30 and the next tick is set to 1033333, past the target. Timers and
      // tweens left before the target still run.
      if (maxTicksPerAdvance_ == 0 || ticksRun < maxTicksPerAdvance_) {
        tick();
        ++ticksRun;
        nextTick_ = tickTime(++tickCount_ + 1);
      } else {
        // Behind by more than a few frames: drop the missed ticks instead of racing to catch up.
        while (tickTime(tickCount_ + 1) <= target) ++tickCount_;
        nextTick_ = tickTime(tickCount_ + 1);
      }
    }
    if (t >= target) break;
  }
  // A tween started without delay by the last timer or tick begins here, and one of zero length
  // also finishes.
  tweens_.update(target);
}

void Runtime::tick() {
  net_->poll(netWaitPerTick_);
  // Snapshot first: clips created during this tick do not advance in it.
  std::vector<std::shared_ptr<Clip>> clips;
  // Children are pushed last to first, so they come off the stack in order, each parent before its
  // children. The clips are held by shared pointers, and the loop after this checks each again,
  // since an earlier clip's action may have destroyed it or taken it off the stage.
  std::vector<DisplayObject*> stack{stage_.get()};
  while (!stack.empty()) {
    DisplayObject* o = stack.back();
    stack.pop_back();
    if (auto* c = dynamic_cast<Clip*>(o)) clips.push_back(std::static_pointer_cast<Clip>(c->shared_from_this()));
    for (int i = o->childCount() - 1; i >= 0; --i) stack.push_back(o->childAt(i));
  }
  for (auto& c : clips)
    if (!c->destroyed() && c->onStage()) c->advanceOneFrame();
  // Sent after the clips have moved, so listeners see the new frames.
  Event e{EventType::FrameTick};
  e.target = e.handledBy = stage_.get();
  stage_->dispatch(e);
}

bool Runtime::busy() const {
  return timers_.nextDue() || tweens_.any() || needsTicks();
}

bool Runtime::needsTicks() const {
  if (stage_->hasAny(EventType::FrameTick) || net_->pending()) return true;
  std::vector<const DisplayObject*> stack{stage_.get()};
  while (!stack.empty()) {
    const DisplayObject* o = stack.back();
    stack.pop_back();
    // A clip with a single frame has nowhere to go, so it does not keep the ticks running even
    // while it plays.
    if (auto* c = dynamic_cast<const Clip*>(o); c && c->isPlaying() && c->frameCount() > 1) return true;
    for (auto& ch : o->children()) stack.push_back(ch.get());
  }
  return false;
}

std::optional<int64_t> Runtime::nextDue() const {
  std::optional<int64_t> t;
  auto sooner = [&](std::optional<int64_t> d) {
    if (d && (!t || *d < *t)) t = d;
  };
  // A screen with nothing to tick (a clock's timer, say) sleeps until its timer, not from tick to tick.
  if (needsTicks()) sooner(nextTick_);
  sooner(timers_.nextDue());
  sooner(tweens_.nextEnd());
  return t;
}

std::optional<double> Runtime::msUntilDue(double msSinceAdvance) const {
  auto due = nextDue();
  if (!due) return std::nullopt;
  // Late (a frame took longer than a tick): due at once, never "wait for input".
  return std::max(0.0, (*due - now()) / 1000.0 - msSinceAdvance);
}

DisplayObject* Runtime::objectUnder(Point p, DisplayObject** leaf) {
  Hit h = hitTest(*stage_, p);
  if (leaf) *leaf = h.leaf;
  // The stage as a target is reported as nullptr, but `leaf` is still filled in, so a caller can
  // learn what was drawn there.
  return h.target == stage_.get() ? nullptr : h.target;
}

bool Runtime::wouldTakeTap(const DisplayObject& o) {
  // Only the centre of the bounds is tried, so an object with a hole in its middle fails although
  // its edges could be hit.
  DisplayObject* target = objectUnder(o.stageBounds().centre());
  return target && o.contains(target);
}

bool Runtime::handCursorAt(Point p) {
  for (DisplayObject* o = objectUnder(p); o; o = o->parent())
    if (o->handCursor()) return true;
  return false;
}

namespace {
// Without a target the event goes to the stage alone. The chain of parents is fixed and held
// before the first handler runs, so a handler that moves or removes objects does not change who
// hears the event; only `stopped` cuts it short.
void bubble(DisplayObject* target, Stage& stage, EventType type, Point p) {
  Event e{type};
  e.target = target ? target : &stage;
  e.where.x = p.x;
  e.where.y = p.y;
  std::vector<std::shared_ptr<DisplayObject>> chain;
  for (DisplayObject* o = e.target; o; o = o->parent()) chain.push_back(o->shared_from_this());
  for (auto& o : chain) {
    e.handledBy = o.get();
    o->dispatch(e);
    if (e.stopped) break;
  }
}
}  // namespace

// Once set, the mark stays until the next press: at density 2 the slop is 16 pixels, so moving 20
// away and back is no tap.
void Runtime::noteTravel() {
  if (pointerDown_ && std::hypot(pointer_.x - pressedAt_.x, pointer_.y - pressedAt_.y) > tapSlop())
    travelled_ = true;
}

void Runtime::pointerDown(double x, double y) {
  pointer_ = {x, y};
  pointerDown_ = true;
  pressedAt_ = pointer_;
  travelled_ = false;
  DisplayObject* target = objectUnder(pointer_);
  pressed_ = target ? target->weak_from_this() : std::weak_ptr<DisplayObject>();
  auto* field = dynamic_cast<TextBox*>(target);
  // Pressing anything but an input field drops the focus. This comes before Press, so the focus
  // events are heard first.
  setFocus(field && field->isInput() ? field : nullptr);
  bubble(target, *stage_, EventType::Press, pointer_);
  // Looked up again because a Press handler may have changed what lies under the pointer.
  bubble(objectUnder(pointer_), *stage_, EventType::TouchBegin, pointer_);
}

void Runtime::pointerMove(double x, double y) {
  pointer_ = {x, y};
  noteTravel();
  // The dragged object moves first, so PointerMove listeners find it at its new place.
  updateDrag();
  Event e{EventType::PointerMove};
  e.target = e.handledBy = stage_.get();
  e.where.x = x;
  e.where.y = y;
  stage_->dispatch(e);
}

void Runtime::pointerUp(double x, double y) {
  pointer_ = {x, y};
  // Must come before pointerDown_ is cleared, since noteTravel ignores a pointer that is up.
  noteTravel();
  pointerDown_ = false;
  updateDrag();
  DisplayObject* target = objectUnder(pointer_);
  // Keeps the target alive through the handlers, so that the comparison with the pressed object
  // stays valid.
  auto keepTarget = target ? target->shared_from_this() : nullptr;
  auto pressed = pressed_.lock();
  pressed_.reset();
  bubble(target, *stage_, EventType::Release, pointer_);
  bubble(objectUnder(pointer_), *stage_, EventType::TouchEnd, pointer_);
  if (pressed && !pressed->destroyed()) {
    // Click needs press and release on the same object, and Tap also needs little travel. An
    // object the release handlers took off the stage gets neither. After a release on another
    // object, ReleaseElsewhere goes to the pressed object alone and does not bubble.
    if (pressed == keepTarget && pressed->onStage()) {
      bubble(pressed.get(), *stage_, EventType::Click, pointer_);
      if (!travelled_ && !pressed->destroyed() && pressed->onStage())
        bubble(pressed.get(), *stage_, EventType::Tap, pointer_);
    } else if (pressed != keepTarget) {
      Event e{EventType::ReleaseElsewhere};
      e.target = e.handledBy = pressed.get();
      e.where.x = x;
      e.where.y = y;
      pressed->dispatch(e);
    }
  }
}

void Runtime::beginDrag(DisplayObject* obj, bool lockCentre, std::optional<Rect> bounds) {
  if (!obj || obj->destroyed()) return;
  Drag d;
  d.obj = obj->weak_from_this();
  d.lockCentre = lockCentre;
  d.bounds = bounds;
  Point inParent = obj->parent() ? obj->parent()->fromStage(pointer_) : pointer_;
  // Keeps the object from jumping to the pointer: grabbed at 120 with x at 100, the offset is 20,
  // so a pointer at 150 puts it at 130.
  d.grab = lockCentre ? Point{0, 0} : Point{inParent.x - obj->x(), inParent.y - obj->y()};
  drag_ = d;
  updateDrag();
}

void Runtime::endDrag(DisplayObject* obj) {
  // A null obj ends whatever drag is running; otherwise only the drag of that very object ends.
  if (drag_ && (!obj || drag_->obj.lock().get() == obj)) drag_.reset();
}

DisplayObject* Runtime::dragged() const {
  if (!drag_) return nullptr;
  auto o = drag_->obj.lock();
  return o && !o->destroyed() ? o.get() : nullptr;
}

void Runtime::updateDrag() {
  DisplayObject* o = dragged();
  if (!o) {
    drag_.reset();
    return;
  }
  Point p = o->parent() ? o->parent()->fromStage(pointer_) : pointer_;
  double nx = p.x - drag_->grab.x, ny = p.y - drag_->grab.y;
  if (drag_->bounds) {
    const Rect& b = *drag_->bounds;
    // The bounds limit the object's position, not its edges: with x 10 and width 100, 130 becomes
    // 110. A negative width or height counts as 0, because std::clamp needs its low end not above
    // its high end.
    nx = std::clamp(nx, b.x, b.x + std::max(0.0, b.width));
    ny = std::clamp(ny, b.y, b.y + std::max(0.0, b.height));
  }
  o->setPosition(nx, ny);
}

TextBox* Runtime::focus() const {
  auto f = focus_.lock();
  auto* field = dynamic_cast<TextBox*>(f.get());
  // A field that was destroyed or has left the stage counts as no focus, even while focus_ still
  // points to it.
  return field && !field->destroyed() && field->onStage() ? field : nullptr;
}

void Runtime::setFocus(TextBox* field) {
  TextBox* old = focus();
  if (old == field) return;
  // Changed before the events go out, so a FocusOut handler that asks for the focus already gets
  // the new field.
  focus_ = field ? field->weak_from_this() : std::weak_ptr<DisplayObject>();
  invalidate();
  if (old) {
    Event e{EventType::FocusOut};
    e.target = e.handledBy = old;
    old->dispatch(e);
  }
  if (field) {
    Event e{EventType::FocusIn};
    e.target = e.handledBy = field;
    field->dispatch(e);
  }
  noteKeyboard();
}

void Runtime::typeText(const std::string& utf8) {
  for (size_t at = 0; at < utf8.size();) {
    // Takes the lead byte and its continuation bytes together: for the bytes C3 A9 the loop steps
    // over A9, and both are typed as one character.
    size_t next = at + 1;
    while (next < utf8.size() && (static_cast<unsigned char>(utf8[next]) & 0xC0) == 0x80) ++next;
    TextBox* f = focus();
    if (!f) return;
    f->typeText(utf8.substr(at, next - at));
    at = next;
  }
}

void Runtime::forgetFocus(const DisplayObject* gone) {
  // Works only while a shared pointer still owns the object; from its destructor lock() would give
  // null and the focus would not match. No FocusOut is sent.
  if (focus_.lock().get() != gone) return;
  focus_.reset();
  invalidate();
  noteKeyboard();
}

void Runtime::noteKeyboard() {
  bool wanted = focus() != nullptr;
  // Only a change is passed on, so moving from one field to another leaves the keyboard as it is.
  if (wanted == keyboardShown_) return;
  keyboardShown_ = wanted;
  if (keyboardWanted_) keyboardWanted_(wanted);
}

void Runtime::backspace() {
  if (TextBox* f = focus())
    f->deleteBackward();
  else
    key(EventType::DeleteKey);
}

void Runtime::tab() {
  // Input fields on the stage in tab order; those without an order follow in tree order. Only a field a
  // finger could reach takes the focus: not one under a dialog or with its input switched off.
  std::vector<TextBox*> fields;
  std::vector<DisplayObject*> stack{stage_.get()};
  while (!stack.empty()) {
    DisplayObject* o = stack.back();
    stack.pop_back();
    if (!o->visible()) continue;
    if (auto* f = dynamic_cast<TextBox*>(o); f && f->isInput() && wouldTakeTap(*f)) fields.push_back(f);
    for (int i = o->childCount() - 1; i >= 0; --i) stack.push_back(o->childAt(i));
  }
  if (fields.empty()) return;
  // Orders 2, none and 1 become 1, 2, none. The sort must be stable to keep fields of equal order
  // in tree order.
  std::stable_sort(fields.begin(), fields.end(), [](TextBox* a, TextBox* b) {
    int ia = a->tabOrder() < 0 ? INT32_MAX : a->tabOrder(), ib = b->tabOrder() < 0 ? INT32_MAX : b->tabOrder();
    return ia < ib;
  });
  auto it = std::find(fields.begin(), fields.end(), focus());
  // Wraps from the last field to the first, and also starts at the first when the focus is not in
  // the list.
  setFocus(it == fields.end() || it + 1 == fields.end() ? fields.front() : *(it + 1));
}

void Runtime::key(EventType deviceKey) { app_.deliverKey(deviceKey); }

void Runtime::reportFault(std::string fault) { faults_.push_back(std::move(fault)); }

std::vector<std::string> Runtime::takeFaults() {
  // Swapping empties the store, so each fault is handed out once.
  std::vector<std::string> out;
  out.swap(faults_);
  return out;
}

}  // namespace lk
