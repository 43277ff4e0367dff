/*
 * Keeps the display tree and marks the stage for redrawing when a change can be seen. Parents hold
 * their children by shared pointer while children point back with a plain pointer, so attach and
 * disown update both sides together. Adding goes through adoptAt, which refuses bad requests,
 * attaches, and then notifies the subtree if it is on stage. Destruction works from the leaves up
 * and detaches the object last. Matrices and bounds are worked out afresh from the parent chain on
 * each call.
 */
#include "display_object.h"

#include <algorithm>

#include "sketch.h"
#include "runtime.h"

namespace lk {

// Only the lifetime of this int matters: the weak copies handed out by life() expire when
// destroy() resets it, even if something still holds the object.
DisplayObject::DisplayObject() : life_(std::make_shared<int>(0)) {}
DisplayObject::~DisplayObject() = default;

void DisplayObject::setRuntime(Runtime* rt) {
  runtime_ = rt;
  for (auto& c : children_) c->setRuntime(rt);
}

DisplayObject* DisplayObject::childAt(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return children_[index].get();
}

DisplayObject* DisplayObject::child(std::string_view name) const {
  for (auto& c : children_)
    if (c->name_ == name) return c.get();
  return nullptr;
}

DisplayObject* DisplayObject::descendant(std::string_view path) const {
  const DisplayObject* at = this;
  while (at) {
    size_t dot = path.find('.');
    at = at->child(path.substr(0, dot));
    if (dot == std::string_view::npos) break;
    path.remove_prefix(dot + 1);
  }
  return const_cast<DisplayObject*>(at);
}

DisplayObject* DisplayObject::adopt(std::shared_ptr<DisplayObject> c) {
  return adoptAt(std::move(c), childCount());
}

DisplayObject* DisplayObject::adoptAt(std::shared_ptr<DisplayObject> c, int index) {
  // Adding an ancestor would close a loop in the parent chain, and walks such as contains() and
  // root() would not end.
  if (!c || c.get() == this || c->contains(this) || destroyed_) return nullptr;
  DisplayObject* raw = c.get();
  attach(std::move(c), index);
  if (onStage()) raw->notifyAddedToStage();
  return raw;
}

void DisplayObject::attach(std::shared_ptr<DisplayObject> c, int index) {
  if (c->parent_) {
    DisplayObject* old = c->parent_;
    int oldIndex = old->childIndex(c.get());
    old->children_.erase(old->children_.begin() + oldIndex);
    // The erase has shifted later siblings down by one. Moving A to index 2 in A, B, C therefore
    // inserts at 1 and gives B, A, C.
    if (old == this && oldIndex < index) --index;
  }
  index = std::clamp(index, 0, childCount());
  c->parent_ = this;
  if (runtime_ && c->runtime_ != runtime_) c->setRuntime(runtime_);
  children_.insert(children_.begin() + index, std::move(c));
  invalidate();
}

void DisplayObject::notifyAddedToStage() {
  auto keep = shared_from_this();
  onAddedToStage();
  if (destroyed_) return;
  std::vector<std::shared_ptr<DisplayObject>> snapshot = children_;
  for (auto& c : snapshot)
    if (c->parent_ == this) c->notifyAddedToStage();
}

std::shared_ptr<DisplayObject> DisplayObject::disown(DisplayObject* c) {
  int i = childIndex(c);
  if (i < 0) return nullptr;
  auto keep = children_[i];
  // Done while the subtree is still attached. The dragged object may be a descendant, and
  // contains() is false when nothing is dragged.
  if (runtime_ && keep->contains(runtime_->dragged())) runtime_->endDrag(runtime_->dragged());
  children_.erase(children_.begin() + i);
  keep->parent_ = nullptr;
  invalidate();
  return keep;
}

int DisplayObject::childIndex(const DisplayObject* c) const {
  for (size_t i = 0; i < children_.size(); ++i)
    if (children_[i].get() == c) return static_cast<int>(i);
  return -1;
}

void DisplayObject::restack(DisplayObject* c, int index) {
  int i = childIndex(c);
  if (i < 0) return;
  // Here the index is the final position, unlike in attach: moving A to 2 in A, B, C gives B, C,
  // A.
  index = std::clamp(index, 0, childCount() - 1);
  if (i == index) return;
  auto keep = children_[i];
  children_.erase(children_.begin() + i);
  children_.insert(children_.begin() + index, std::move(keep));
  invalidate();
}

// Walks up from o, so the cost is its depth and not the size of this subtree. A null o gives
// false.
bool DisplayObject::contains(const DisplayObject* o) const {
  for (; o; o = o->parent_)
    if (o == this) return true;
  return false;
}

DisplayObject* DisplayObject::root() {
  DisplayObject* o = this;
  while (o->parent_) o = o->parent_;
  return o;
}

bool DisplayObject::onStage() const {
  if (!runtime_) return false;
  return runtime_->stage().contains(this);
}

void DisplayObject::destroy() {
  if (destroyed_) return;
  auto keep = shared_from_this();
  // Children first, so a parent's clean-up sees its children already gone.
  while (!children_.empty()) {
    auto c = children_.back();
    c->destroy();
    // A child normally removes itself through disown. One already marked destroyed returns at once
    // from destroy(), and without this pop the loop would never end.
    if (!children_.empty() && children_.back() == c) children_.pop_back();
  }
  // The hook still finds the parent, the runtime and a live token, as these are dealt with only
  // afterwards.
  onDestroy();
  destroyed_ = true;
  life_.reset();  // ends every subscription, timer and tween owned by this object
  if (runtime_) {
    if (runtime_->dragged() == this) runtime_->endDrag(this);
    if (runtime_->tweens().isTweening(this)) runtime_->tweens().killTweensOf(this);
    runtime_->forgetFocus(this);
  }
  if (parent_) parent_->disown(this);
}

bool DisplayObject::parentsShown() const {
  if (!runtime_) return false;
  const DisplayObject* o = this;
  for (; o->parent_; o = o->parent_)
    if (!o->parent_->visible_) return false;
  // The walk may end at the top of a detached tree, where nothing is drawn, so the top must be the
  // stage itself.
  return o == &runtime_->stage();
}

void DisplayObject::invalidate() const {
  if (visible_ && parentsShown()) runtime_->invalidate();
}

// The flag is set even when the value stays the same, and position, scale, rotation and alpha
// share it: setting any one of them ends timeline control of all.
void DisplayObject::setX(double v) {
  movedByCode_ = true;
  if (x_ != v) x_ = v, invalidate();
}
void DisplayObject::setY(double v) {
  movedByCode_ = true;
  if (y_ != v) y_ = v, invalidate();
}
void DisplayObject::setScaleX(double v) {
  movedByCode_ = true;
  if (scaleX_ != v) scaleX_ = v, invalidate();
}
void DisplayObject::setScaleY(double v) {
  movedByCode_ = true;
  if (scaleY_ != v) scaleY_ = v, invalidate();
}
void DisplayObject::setRotation(double deg) {
  movedByCode_ = true;
  if (rotation_ != deg) rotation_ = deg, invalidate();
}
void DisplayObject::setAlpha(double v) {
  movedByCode_ = true;
  v = std::clamp(v, 0.0, 1.0);
  if (alpha_ != v) alpha_ = v, invalidate();
}
// Cannot use invalidate(), which ignores hidden objects and so would miss the moment of hiding.
void DisplayObject::setVisible(bool v) {
  visibleByCode_ = true;
  if (visible_ == v) return;
  visible_ = v;
  // Shown or hidden, it changes the picture as long as its parents are shown.
  if (parentsShown()) runtime_->invalidate();
}

void DisplayObject::setTransformFromTimeline(double x, double y, double sx, double sy, double rot,
                                             double alpha, bool visible) {
  // Shown or hidden by code, an object keeps that until code changes it again.
  if (visibleByCode_) visible = visible_;
  bool moved = x_ != x || y_ != y || scaleX_ != sx || scaleY_ != sy || rotation_ != rot || alpha_ != alpha;
  bool shownBefore = visible_;
  x_ = x, y_ = y, scaleX_ = sx, scaleY_ = sy, rotation_ = rot, alpha_ = alpha, visible_ = visible;
  // Moving an object that stays hidden marks nothing; showing or hiding it does.
  if ((shownBefore != visible || (moved && visible)) && parentsShown()) runtime_->invalidate();
}

double DisplayObject::width() const {
  return bounds(parent_).width;
}
double DisplayObject::height() const {
  return bounds(parent_).height;
}

// Local bounds leave out the object's own scale, so content 50 wide set to 100 gets scale 2
// whatever it was before. Empty content is left alone, as there is nothing to divide by.
void DisplayObject::setWidth(double w) {
  Rect lb = localBounds();
  if (lb.width <= 0) return;
  setScaleX(w / lb.width);
}
void DisplayObject::setHeight(double h) {
  Rect lb = localBounds();
  if (lb.height <= 0) return;
  setScaleY(h / lb.height);
}

void DisplayObject::setClipRect(std::optional<Rect> r) {
  if (clipRect_ == r) return;
  clipRect_ = r;
  invalidate();
}

void DisplayObject::setGlow(std::optional<GlowFilter> g) {
  glow_ = g;
  invalidate();
}

Sketch& DisplayObject::sketch() {
  if (!sketch_) sketch_ = std::make_unique<Sketch>();
  invalidate();  // the caller is about to draw
  return *sketch_;
}

Matrix DisplayObject::localMatrix() const {
  return Matrix::compose(x_, y_, scaleX_, scaleY_, rotation_);
}

Matrix DisplayObject::fullMatrix() const {
  return matrixTo(nullptr);
}

Matrix DisplayObject::matrixTo(const DisplayObject* ancestor) const {
  Matrix m;
  // Each parent's matrix goes on the left and so applies last: x = 10 inside a parent at 100 with
  // scale 2 comes out at 120.
  for (const DisplayObject* o = this; o && o != ancestor; o = o->parent_) m = o->localMatrix() * m;
  return m;
}

Rect DisplayObject::contentBounds() const {
  return sketch_ ? sketch_->bounds() : Rect{};
}

bool DisplayObject::contentContains(Point local) const {
  return sketch_ && sketch_->contains(local);
}

// An ancestor is reached straight up the chain and the object itself needs no matrix. Any other
// space goes through the root and back, which needs both objects in one tree.
Rect DisplayObject::bounds(const DisplayObject* space) const {
  Matrix toSpace;
  if (space == nullptr || (space != this && space->contains(this)))
    toSpace = matrixTo(space);
  else if (space != this)
    toSpace = space->fullMatrix().inverted() * fullMatrix();
  return boundsUnder(toSpace);
}

Rect DisplayObject::boundsUnder(const Matrix& m) const {
  Rect r;
  Rect own = contentBounds();
  if (!own.isEmpty()) r = m.mapRect(own);
  // Each child is mapped by its whole matrix instead of boxing a box again, which keeps rotated
  // bounds tight. Hidden children count too.
  for (auto& c : children_) r = r.united(c->boundsUnder(m * c->localMatrix()));
  if (clipRect_) {
    Rect clip = m.mapRect(*clipRect_);
    double l = std::max(r.x, clip.x), t = std::max(r.y, clip.y);
    double rr = std::min(r.right(), clip.right()), bb = std::min(r.bottom(), clip.bottom());
    // The clip cuts children as well as own content: bounds from 0 to 100 under a clip from 80 to
    // 150 leave 80 to 100, and no overlap leaves an empty rectangle.
    r = (rr > l && bb > t) ? Rect{l, t, rr - l, bb - t} : Rect{};
  }
  return r;
}

void DisplayObject::beginDrag(bool lockCentre, std::optional<Rect> bounds) {
  if (runtime_) runtime_->beginDrag(this, lockCentre, bounds);
}

void DisplayObject::endDrag() {
  if (runtime_) runtime_->endDrag(this);
}

}  // namespace lk
