// The display tree: objects with a transform, visibility, alpha, input switches and children.
//
// Ownership: a parent owns its children through shared pointers. Destroying an object (the timeline
// removing it, or destroy()) detaches it and its subtree and ends every subscription, timer and tween
// they own; the memory goes once the last running handler that holds it returns.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "events.h"
#include "geom.h"

namespace lk {

class Runtime;
class Sketch;
class Clip;

struct GlowFilter {
  Color color{0xFFFF00, 1};
  double blurX = 6, blurY = 6;
  double strength = 2;
  int quality = 1;  // blur passes
};

class DisplayObject : public Notifier, public std::enable_shared_from_this<DisplayObject> {
 public:
  DisplayObject();
  ~DisplayObject() override;
  DisplayObject(const DisplayObject&) = delete;
  DisplayObject& operator=(const DisplayObject&) = delete;

  // Identity and tree.
  const std::string& name() const { return name_; }
  void setName(std::string n) { name_ = std::move(n); }
  DisplayObject* parent() const { return parent_; }
  Runtime* runtime() const { return runtime_; }
  void setRuntime(Runtime* rt);  // for this object and its subtree

  // Children, bottom first.
  int childCount() const { return static_cast<int>(children_.size()); }
  DisplayObject* childAt(int index) const;
  DisplayObject* child(std::string_view name) const;  // first child with that instance name
  // The object at a dotted path of instance names below this one ("exitBg.conBtn"); nullptr when a
  // name along it is missing.
  DisplayObject* descendant(std::string_view path) const;
  template <class T>
  T* childAs(std::string_view name) const {
    return dynamic_cast<T*>(child(name));
  }
  const std::vector<std::shared_ptr<DisplayObject>>& children() const { return children_; }
  // Adding an object that has a parent moves it. Returns the object.
  DisplayObject* adopt(std::shared_ptr<DisplayObject> c);
  DisplayObject* adoptAt(std::shared_ptr<DisplayObject> c, int index);
  // Detaches without destroying; the caller may keep and re-add it.
  std::shared_ptr<DisplayObject> disown(DisplayObject* c);
  int childIndex(const DisplayObject* c) const;  // -1 when not a child
  void restack(DisplayObject* c, int index);
  void bringToTop(DisplayObject* c) { restack(c, childCount() - 1); }
  bool contains(const DisplayObject* o) const;  // o is this or a descendant
  DisplayObject* root();                        // topmost ancestor
  bool onStage() const;                         // attached under the runtime's stage

  // Ends the object: detaches it, destroys its subtree, cancels what it owns.
  void destroy();
  bool destroyed() const { return destroyed_; }
  // Token whose expiry marks destruction; subscriptions and timers hold a weak reference to it.
  std::weak_ptr<const void> life() const { return life_; }

  // Transform and look.
  double x() const { return x_; }
  double y() const { return y_; }
  double scaleX() const { return scaleX_; }
  double scaleY() const { return scaleY_; }
  double rotation() const { return rotation_; }
  double alpha() const { return alpha_; }
  bool visible() const { return visible_; }
  void setX(double v);
  void setY(double v);
  void setPosition(double x, double y) {
    setX(x);
    setY(y);
  }
  void setScaleX(double v);
  void setScaleY(double v);
  void setScale(double v) {
    setScaleX(v);
    setScaleY(v);
  }
  void setRotation(double deg);
  void setAlpha(double v);
  void setVisible(bool v);
  // Width and height in the parent's space; setting them changes the scale.
  double width() const;
  double height() const;
  void setWidth(double w);
  void setHeight(double h);
  // Set by code rather than by the timeline: the timeline stops moving this object. Visibility set by
  // code is likewise kept, on its own.
  bool movedByCode() const { return movedByCode_; }

  // Input switches and cursor.
  bool takesInput() const { return takesInput_; }
  bool childrenTakeInput() const { return childrenTakeInput_; }
  void setTakesInput(bool v) { takesInput_ = v; }
  void setChildrenTakeInput(bool v) { childrenTakeInput_ = v; }
  bool handCursor() const { return handCursor_; }
  void setHandCursor(bool v) { handCursor_ = v; }
  // Whether the object can be the target of pointer events (containers, clips, input fields); a hit on
  // any other object goes to its nearest interactive ancestor.
  virtual bool interactive() const { return false; }

  // Clipping of drawing and input to a rectangle in local space.
  const std::optional<Rect>& clipRect() const { return clipRect_; }
  void setClipRect(std::optional<Rect> r);
  // A rectangle in local space that takes a finger as the object's own content does, though nothing is
  // drawn there (a thin picture on a wide button). It adds to input only: bounds and drawing ignore it.
  const std::optional<Rect>& hitArea() const { return hitArea_; }
  void setHitArea(std::optional<Rect> r) { hitArea_ = r; }
  // Whether a local point touches the object's own content or its hit area.
  bool touches(Point local) const { return (hitArea_ && hitArea_->contains(local)) || contentContains(local); }

  // Filters.
  const std::optional<GlowFilter>& glow() const { return glow_; }
  void setGlow(std::optional<GlowFilter> g);

  // Code-made vector drawing, drawn below the children.
  Sketch& sketch();
  const Sketch* sketchIfAny() const { return sketch_.get(); }

  // Coordinates.
  Matrix localMatrix() const;
  Matrix fullMatrix() const;  // to the root's space (the stage's, when on stage)
  Matrix matrixTo(const DisplayObject* ancestor) const;
  Point toStage(Point p) const { return fullMatrix().apply(p); }
  Point fromStage(Point p) const { return fullMatrix().inverted().apply(p); }
  // Bounds of this object's content and children in the space of `space` (an ancestor or nullptr for
  // the root's space).
  Rect bounds(const DisplayObject* space) const;
  // Bounds of the subtree with `m` as this object's transform (its own transform not applied).
  Rect boundsUnder(const Matrix& m) const;
  Rect localBounds() const { return bounds(this); }
  Rect stageBounds() const { return bounds(nullptr); }
  bool boundsOverlap(const DisplayObject& other) const {
    return stageBounds().intersects(other.stageBounds());
  }

  // Own content (not children): bounds in local space, and whether a local point touches it.
  virtual Rect contentBounds() const;
  virtual bool contentContains(Point local) const;

  // Dragging, driven by the runtime's pointer.
  void beginDrag(bool lockCentre = false, std::optional<Rect> bounds = std::nullopt);
  void endDrag();

  // Marks the stage as needing a redraw when this object is shown (it and every parent visible, under
  // the stage): a change nobody can see draws nothing.
  void invalidate() const;

 protected:
  // Whether every parent up to the stage is visible (this object's own visibility aside).
  bool parentsShown() const;
  // Runs just before the subtree is destroyed (children first).
  virtual void onDestroy() {}
  // Called when this object or an ancestor is added under the stage.
  virtual void onAddedToStage() {}
  void setTransformFromTimeline(double x, double y, double sx, double sy, double rot, double alpha,
                                bool visible);
  friend class Clip;
  friend class Runtime;

 private:
  void attach(std::shared_ptr<DisplayObject> c, int index);
  void notifyAddedToStage();
  std::string name_;
  DisplayObject* parent_ = nullptr;
  Runtime* runtime_ = nullptr;
  std::vector<std::shared_ptr<DisplayObject>> children_;
  std::shared_ptr<const void> life_;
  bool destroyed_ = false;
  double x_ = 0, y_ = 0, scaleX_ = 1, scaleY_ = 1, rotation_ = 0, alpha_ = 1;
  bool visible_ = true;
  bool movedByCode_ = false;
  bool visibleByCode_ = false;
  bool takesInput_ = true, childrenTakeInput_ = true, handCursor_ = false;
  std::optional<Rect> clipRect_;
  std::optional<Rect> hitArea_;
  std::optional<GlowFilter> glow_;
  std::unique_ptr<Sketch> sketch_;
};

// A container that takes pointer input: the base of clips and of code-made groups.
class Group : public DisplayObject {
 public:
  bool interactive() const override { return true; }
};

// Non-interactive holder of code-made vector drawing.
class Drawing : public DisplayObject {};

template <class T>
std::weak_ptr<const void> Notifier::lifeOf(T* owner) {
  static_assert(std::is_base_of_v<DisplayObject, T>, "handler owners are display objects");
  return owner->life();
}
template <class T>
std::weak_ptr<const void> Notifier::holdOf(T* owner) {
  return std::weak_ptr<const DisplayObject>(owner->weak_from_this());
}

}  // namespace lk
