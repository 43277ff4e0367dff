/*
 * Moves a clip along its timeline. A jump or a tick settles on a frame number, and enterFrame
 * makes it current, places the children, runs the frame's actions and then starts the children
 * still waiting for their first action. A clip with a definition needs initialise() before any of
 * this, because it sizes the list that pairs each child spec with its instance. That list holds
 * weak pointers only, since the display tree owns the children. Actions can destroy the clip, so
 * destroyed() is asked again after each step that may run them.
 */
#include "clip.h"

#include "class_registry.h"
#include "sketch.h"
#include "picture.h"
#include "runtime.h"
#include "text_box.h"

namespace lk {

int Clip::frameCount() const { return def_ ? def_->frameCount : 1; }

std::string Clip::shownLabel() const { return def_ ? def_->labelAt(current_) : ""; }

std::string Clip::frameOwnLabel() const {
  return def_ && current_ >= 1 && current_ <= def_->frameCount ? def_->frameLabels[current_ - 1] : "";
}

const ClassInfo* Clip::classInfo() const { return def_ ? def_->classInfo : nullptr; }

int Clip::frameOf(std::string_view label) const { return def_ ? def_->frameOf(label) : 0; }

// Frames count from 1, so 0 can stand for a missing label. The fault is reported only when there
// is a runtime, and the caller then drops the jump.
bool Clip::resolveLabel(std::string_view label, int* frame) const {
  *frame = frameOf(label);
  if (*frame == 0 && runtime())
    runtime()->reportFault("clip '" + (def_ ? def_->name : name()) + "' has no label '" + std::string(label) +
                           "'");
  return *frame != 0;
}

void Clip::showFrame(int frame) { jump(frame, false); }
void Clip::playFrom(int frame) { jump(frame, true); }
void Clip::showFrame(std::string_view label) {
  int f;
  if (resolveLabel(label, &f)) jump(f, false);
}
void Clip::playFrom(std::string_view label) {
  int f;
  if (resolveLabel(label, &f)) jump(f, true);
}

void Clip::jump(int frame, bool play) {
  if (destroyed()) return;
  frame = std::clamp(frame, 1, frameCount());
  // Set before the frame is entered, so a stop() or play() in the destination's actions has the
  // last word.
  playing_ = play;
  if (frame == current_) return;
  enterFrame(frame);
}

void Clip::advanceOneFrame() {
  if (destroyed() || !playing_ || frameCount() <= 1) return;
  enterFrame(current_ >= frameCount() ? 1 : current_ + 1);
}

void Clip::initialise(const ClipDefinition* def, Runtime* rt) {
  def_ = def;
  setRuntime(rt);
  current_ = 1;
  if (!def_) return;
  timelineChildren_.assign(def_->children.size(), {});
  placeChildren(0, 1);
}

void Clip::enterFrame(int frame) {
  // An action may drop the last owner of this clip; the extra reference keeps its members valid
  // until the function returns.
  auto keep = shared_from_this();
  int old = current_;
  current_ = frame;
  // Only what the new frame changes marks the stage: a frame that moves nothing draws nothing.
  placeChildren(old, frame);
  if (destroyed()) return;
  firstActionPending_ = false;
  runActions(frame);
  if (destroyed()) return;
  runPendingChildren();
}

void Clip::runFirstActionIfPending() {
  if (!firstActionPending_ || destroyed()) return;
  auto keep = shared_from_this();
  firstActionPending_ = false;
  runActions(current_);
  if (destroyed()) return;
  runPendingChildren();
}

void Clip::onAddedToStage() {
  // A clip made by code starts when it reaches the stage; timeline children start through their parent.
  runFirstActionIfPending();
}

void Clip::runActions(int frame) {
  if (!def_ || frame < 1 || frame > static_cast<int>(def_->actions.size())) return;
  for (auto& action : def_->actions[frame - 1]) {
    // A jump made here nests: if an action of frame 2 jumps to 5, frame 5 is placed and its
    // actions run before the rest of frame 2's list goes on.
    action(*this);
    if (destroyed()) return;
  }
}

void Clip::runPendingChildren() {
  // A child's action may add, remove or restack its siblings. The copy keeps the loop valid, and
  // the parent test skips those that have left.
  std::vector<std::shared_ptr<DisplayObject>> snapshot = children();
  for (auto& c : snapshot) {
    if (c->parent() != this || destroyed()) continue;
    if (auto* clip = dynamic_cast<Clip*>(c.get())) clip->runFirstActionIfPending();
  }
}

void Clip::placeChildren(int oldFrame, int newFrame) {
  if (!def_) return;
  auto& specs = def_->children;
  // Children whose span ends go first.
  for (size_t i = 0; i < specs.size(); ++i) {
    auto inst = timelineChildren_[i].lock();
    if (!inst) continue;
    // With a span of 3 to 5, going from 4 to 5 keeps the instance and going from 4 to 6 ends it. A
    // span over the whole timeline also survives the wrap to frame 1.
    if (!specs[i].covers(newFrame) || !specs[i].covers(oldFrame)) {
      timelineChildren_[i].reset();
      // A child that code has moved to another parent is only forgotten here, not destroyed.
      if (inst->parent() == this) inst->destroy();
      if (destroyed()) return;
    }
  }
  for (size_t i = 0; i < specs.size(); ++i) {
    const ChildSpec& spec = specs[i];
    if (!spec.covers(newFrame)) continue;
    auto inst = timelineChildren_[i].lock();
    if (inst) {
      if (inst->parent() == this && !inst->movedByCode()) applyProps(*inst, spec, newFrame);
      continue;
    }
    auto created = createChild(spec);
    if (!created) continue;
    // Stack it just above the nearest timeline child declared before it.
    int index = 0;
    // Specs run bottom first, so the search goes backwards. With A, B and C declared and B absent,
    // C lands at A's index plus 1; with nothing found it goes to the bottom.
    for (size_t j = i; j-- > 0;) {
      auto below = timelineChildren_[j].lock();
      if (below && below->parent() == this) {
        index = childIndex(below.get()) + 1;
        break;
      }
    }
    applyProps(*created, spec, newFrame);
    timelineChildren_[i] = created;
    // Uses attach, not adoptAt, which would run the child's first action at once, ahead of this
    // frame's own actions.
    attach(created, index);
  }
}

void Clip::applyProps(DisplayObject& obj, const ChildSpec& spec, int frame) {
  FrameProps p = spec.propsAt(frame);
  // The public setters would mark the object as moved by code, and the timeline would then stop
  // moving it.
  obj.setTransformFromTimeline(p.x, p.y, p.scaleX, p.scaleY, p.rotation, p.alpha, p.visible);
}

std::shared_ptr<DisplayObject> Clip::createChild(const ChildSpec& spec) {
  Runtime* rt = runtime();
  std::shared_ptr<DisplayObject> obj;
  switch (spec.kind) {
    case ChildKind::Clip: {
      if (!rt) return nullptr;
      auto clip = rt->createClip(spec.source);
      obj = clip;
      break;
    }
    case ChildKind::Picture: {
      if (!rt) return nullptr;
      obj = rt->createPicture(spec.source);
      break;
    }
    case ChildKind::Text:
    case ChildKind::Input: {
      auto field = std::make_shared<TextBox>(spec.textStyle, spec.kind == ChildKind::Input);
      field->setText(spec.text);
      field->setAllowedChars(spec.allowedChars);
      field->setMaxChars(spec.maxChars);
      field->setTabOrder(spec.tabOrder);
      obj = field;
      break;
    }
    case ChildKind::Rect:
    case ChildKind::Ellipse: {
      auto shape = std::make_shared<Drawing>();
      Sketch& g = shape->sketch();
      if (spec.lineWidth > 0) g.outline(spec.lineWidth, spec.lineColor.rgb, spec.lineColor.alpha);
      g.fillColour(spec.fill.rgb, spec.fill.alpha);
      if (spec.kind == ChildKind::Ellipse)
        g.addEllipse(0, 0, spec.w, spec.h);
      else if (spec.radius > 0)
        g.addRoundRect(0, 0, spec.w, spec.h, spec.radius);
      else
        g.addRect(0, 0, spec.w, spec.h);
      g.closeFill();
      obj = shape;
      break;
    }
    case ChildKind::Empty:
      obj = std::make_shared<Group>();
      break;
  }
  if (!obj) return nullptr;
  obj->setName(spec.name);
  obj->setHandCursor(spec.handCursor);
  obj->setTakesInput(spec.takesInput);
  if (!obj->runtime()) obj->setRuntime(rt);
  return obj;
}

}  // namespace lk
