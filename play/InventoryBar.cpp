#include "play/InventoryBar.h"

#include <algorithm>
#include <cmath>

#include "state/House.h"
#include "state/MyVar.h"
#include "play/ItemUse.h"
#include "play/PlayScreen.h"
#include "runtime.h"

namespace {

constexpr double kSlotStep = 100;   // distance between two slots
constexpr double kFirstSlot = 100;  // x of the leftmost visible slot
constexpr double kLastSlot = 400;   // x of the rightmost visible slot
constexpr double kScrollStep = 10;  // slide per frame tick while an arrow is held
constexpr int kVisibleSlots = 4;
constexpr double kArrowsIdle = 0.5;  // nothing to scroll
constexpr double kArrowsLive = 1;
constexpr double kGlideBackSeconds = 0.25;  // a missed drop's way home
constexpr double kGlideBackFrom = 4;        // nearer than this to its slot, an icon simply drops in

}  // namespace

void InventoryBar::describe(lk::ClassSpec<InventoryBar>& c) {
  c.frame(1, &InventoryBar::init);
  c.field("values", &InventoryBar::values);
  c.field("invMoveNum", &InventoryBar::invMoveNum);
  c.field("heldCount", &InventoryBar::heldCount);
  c.call("invArrangeFun", &InventoryBar::invArrangeFun);
  c.call("invRevArrangeFun", &InventoryBar::invRevArrangeFun);
}

// The bar's timeline is a single still; PlayScreen drives the rest from its start-up.
void InventoryBar::init() {
  stop();
}

void InventoryBar::prepareIcons() {
  for (const std::string& name : house(*this).icons) {
    lk::DisplayObject* obj = child(name);
    if (!obj) continue;
    obj->setVisible(false);
    // An icon's frames are states (the open box), not an animation.
    if (auto* clip = dynamic_cast<lk::Clip*>(obj)) clip->stop();
    obj->setHandCursor(true);
    obj->setChildrenTakeInput(false);
    obj->setHitArea(kIconSlot);
    initInd_[obj] = childIndex(obj);
    obj->on(lk::EventType::Press, this, &InventoryBar::bstartdrag);
    clipIcon(obj);
  }
  values = 30;
  andInvArray.assign(1, nullptr);
  setMoveNum(0);
}

void InventoryBar::setUp() {
  scrollingStopped_ = false;
  setVisible(true);
  lk::DisplayObject* bg = child("invBg");
  if (bg) bg->setVisible(true);
  if (lk::DisplayObject* ref = sibling("refInvMc")) {
    if (bg) {
      bg->setScaleX(ref->scaleX());
      bg->setScaleY(ref->scaleY());
    }
    setPosition(ref->x(), ref->y());
  }
  setArrowsAlpha(kArrowsIdle);
  if (lk::DisplayObject* left = sibling("Larrow")) {
    left->on(lk::EventType::Press, this, &InventoryBar::invLeftMoves);
    left->on(lk::EventType::Release, this, &InventoryBar::invLeftStop);
    left->on(lk::EventType::ReleaseElsewhere, this, &InventoryBar::arrowLetGo);
  }
  if (lk::DisplayObject* right = sibling("Rarrow")) {
    right->on(lk::EventType::Press, this, &InventoryBar::invRightMoves);
    right->on(lk::EventType::Release, this, &InventoryBar::invRightStop);
    right->on(lk::EventType::ReleaseElsewhere, this, &InventoryBar::arrowLetGo);
  }
}

void InventoryBar::stopScrolling() {
  scrollingStopped_ = true;
  glideTo_.reset();
  listenToTicks(false);
}

// The bar listens to the frame tick only while an arrow is held, so that a still play screen sleeps.
void InventoryBar::listenToTicks(bool on) {
  if (!runtime()) return;
  lk::Stage& stage = runtime()->stage();
  if (on && !scrollingStopped_ && !stage.has(lk::EventType::FrameTick, this, &InventoryBar::invMoveFun))
    stage.on(lk::EventType::FrameTick, this, &InventoryBar::invMoveFun);
  else if (!on)
    stage.off(lk::EventType::FrameTick, this, &InventoryBar::invMoveFun);
}

void InventoryBar::setMoveNum(int n) {
  invMoveNum = n;
  listenToTicks(n != 0 || glideTo_.has_value());
}

void InventoryBar::stopGlide() {
  glideTo_.reset();
  listenToTicks(invMoveNum != 0);
}

// A slide let go over its arrow does not stop between slots: a short press moves the row one slot,
// a longer one glides on (or back) to the nearest slot, ties going on. The ends stop it as ever.
void InventoryBar::settle(int direction) {
  if (heldCount() < kVisibleSlots) return;
  const double first = slotX(1);
  double target = 0;
  if (std::abs(first - pressFirstX_) < kSlotStep)
    target = pressFirstX_ + direction * kSlotStep;
  else if (direction > 0)
    target = std::floor((first + kSlotStep / 2) / kSlotStep) * kSlotStep;
  else
    target = std::ceil((first - kSlotStep / 2) / kSlotStep) * kSlotStep;
  const double rightAligned = kLastSlot - (heldCount() - 1) * kSlotStep;
  target = std::clamp(target, rightAligned, kFirstSlot);
  if (target == first) return;
  glideTo_ = target;
  listenToTicks(true);
}

void InventoryBar::glide() {
  const double first = slotX(1);
  const double step = std::clamp(*glideTo_ - first, -kScrollStep, kScrollStep);
  for (int k = 1; k <= heldCount(); ++k) place(andInvArray[k], slotX(k) + step);
  if (slotX(1) != *glideTo_) return;
  stopGlide();
  // At an end the row stands aligned as a slide that ran into it leaves it.
  if (slotX(1) >= kFirstSlot)
    invArrangeFun();
  else if (slotX(heldCount()) <= kLastSlot)
    invRevArrangeFun();
}

void InventoryBar::andInvFunc(lk::DisplayObject* icon) {
  if (!icon) return;
  stopGlide();  // the row is placed anew
  andInvArray.push_back(icon);
  int n = heldCount();
  place(icon, n * kSlotStep);
  if (n > kVisibleSlots) setArrowsAlpha(kArrowsLive);
  if (n >= kVisibleSlots) invRevArrangeFun();
}

void InventoryBar::invSpliceFun(lk::DisplayObject* icon) {
  auto found = icon ? std::find(andInvArray.begin() + 1, andInvArray.end(), icon) : andInvArray.end();
  if (found != andInvArray.end()) {
    stopGlide();
    int index = static_cast<int>(found - andInvArray.begin());
    andInvArray.erase(found);
    if (index <= heldCount()) invResetFun(index);
  }
  if (heldCount() <= kVisibleSlots) {
    setArrowsAlpha(kArrowsIdle);
    invArrangeFun();
  }
}

void InventoryBar::invArrangeFun() {
  for (int k = 1; k <= heldCount(); ++k) place(andInvArray[k], k * kSlotStep);
}

void InventoryBar::invRevArrangeFun() {
  double x = kLastSlot;
  for (int k = heldCount(); k >= 1; --k, x -= kSlotStep) place(andInvArray[k], x);
}

void InventoryBar::invResetFun(int index) {
  if (index < 1 || index > heldCount()) return;
  double x = slotX(index) - kSlotStep;
  for (int k = index; k <= heldCount(); ++k, x += kSlotStep) place(andInvArray[k], x);
}

void InventoryBar::invLeftMoves() {
  arrowPressed();
  setMoveNum(1);
  heldArrow_ = 1;
}
void InventoryBar::invLeftStop() {
  // Only the release of a press that began on this arrow: a finger slid over from the other one
  // is not heard.
  if (heldArrow_ != 1) return;
  heldArrow_ = 0;
  setMoveNum(0);
  settle(+1);
}
void InventoryBar::invRightMoves() {
  arrowPressed();
  setMoveNum(2);
  heldArrow_ = 2;
}
void InventoryBar::invRightStop() {
  if (heldArrow_ != 2) return;
  heldArrow_ = 0;
  setMoveNum(0);
  settle(-1);
}
void InventoryBar::arrowPressed() {
  glideTo_.reset();
  pressFirstX_ = heldCount() > 0 ? slotX(1) : 0;
}

void InventoryBar::arrowLetGo() {
  heldArrow_ = 0;
}

void InventoryBar::invMoveFun() {
  if (glideTo_ && heldCount() >= kVisibleSlots) return glide();
  if (invMoveNum == 0 || heldCount() < kVisibleSlots) return;
  if (invMoveNum == 1) {
    if (slotX(1) < kFirstSlot) {
      for (int k = 1; k <= heldCount(); ++k) place(andInvArray[k], slotX(k) + kScrollStep);
      if (slotX(1) >= kFirstSlot) {
        setMoveNum(0);
        invArrangeFun();
      }
    }
  } else if (invMoveNum == 2) {
    if (slotX(heldCount()) > kLastSlot) {
      for (int k = 1; k <= heldCount(); ++k) place(andInvArray[k], slotX(k) - kScrollStep);
      if (slotX(heldCount()) <= kLastSlot) {
        setMoveNum(0);
        invRevArrangeFun();
      }
    }
  }
}

void InventoryBar::bstartdrag(lk::Event& e) {
  if (myVar(*this).IsClick) return;
  // An icon gliding home is taken up where the finger meets it; another one is home at once.
  if (returning_ && returning_ == e.handledBy) {
    if (runtime()) runtime()->tweens().killTweensOf(returning_);
    returning_ = nullptr;
  } else {
    homeAgain();
  }
  lk::DisplayObject* pressed = e.handledBy;
  if (!pressed) return;
  h = {pressed->x(), pressed->y()};
  curinvMc = pressed;
  if (house(*this).closeUpOpenedBy(pressed->name()))
    openItemCloseUp(pressed);
  else
    startDrag(pressed);
}

void InventoryBar::startDrag(lk::DisplayObject* icon) {
  if (!runtime()) return;
  myVar(*this).IsClick = true;
  dragged_ = icon;
  unclipIcon(icon);
  bringToTop(icon);
  icon->beginDrag(false);
  runtime()->stage().on(lk::EventType::Release, this, &InventoryBar::bstopdrag);
  // A release the app never hears (it went to the background mid-drag) must not leave the icon stuck.
  runtime()->app().on(lk::EventType::Deactivate, this, &InventoryBar::cancelDrag);
}

void InventoryBar::bstopdrag() {
  if (!myVar(*this).IsClick || !curinvMc || !runtime()) return;
  runtime()->stage().off(lk::EventType::Release, this, &InventoryBar::bstopdrag);
  lk::DisplayObject* icon = curinvMc;
  if (int home = initInd(icon); home >= 0) restack(icon, home);
  if (auto* screen = dynamic_cast<PlayScreen*>(parent())) missed_ = !dropItem(*screen, *icon);
  runtime()->timers().cancel(delayTime);
  delayTime = runtime()->timers().interval(this, 1, [this] { delayFun(); });
}

void InventoryBar::delayFun() {
  if (myVar(*this).IsClick && curinvMc) Leave();
}

void InventoryBar::Leave() {
  if (runtime()) {
    runtime()->timers().cancel(delayTime);
    runtime()->stage().off(lk::EventType::Release, this, &InventoryBar::bstopdrag);
    runtime()->app().off(lk::EventType::Deactivate, this, &InventoryBar::cancelDrag);
  }
  delayTime = 0;
  myVar(*this).IsClick = false;
  lk::DisplayObject* icon = curinvMc;
  curinvMc = nullptr;
  if (!icon) {
    dragged_ = nullptr;
    return;
  }
  icon->endDrag();
  if (int home = initInd(icon); home >= 0 && childIndex(icon) != home) restack(icon, home);
  // Back to its slot in the row as the row stands now (it may have slid during the drag); a used icon
  // has left the row and goes back hidden to where it was pressed.
  auto at = std::find(andInvArray.begin() + 1, andInvArray.end(), icon);
  const bool inRow = at != andInvArray.end();
  const double x = inRow ? slotX(static_cast<int>(at - andInvArray.begin())) : h.x;
  dragged_ = nullptr;
  const bool missed = missed_;
  missed_ = false;
  // A drop that nothing took glides home, so the player sees it go back; a failed try stays silent.
  if (missed && inRow && runtime() && std::hypot(icon->x() - x, icon->y() - values) >= kGlideBackFrom) {
    returning_ = icon;
    runtime()->tweens().to(icon, kGlideBackSeconds, lk::TweenTo{.x = x, .y = values}, lk::Easing::Default, 0,
                           [this] { homeAgain(); });
    return;
  }
  icon->setPosition(x, inRow ? values : h.y);
  clipIcon(icon);
}

void InventoryBar::homeAgain() {
  lk::DisplayObject* icon = returning_;
  if (!icon) return;
  if (runtime()) runtime()->tweens().killTweensOf(icon);
  // Its slot as the row stands now (the row may have moved while it glided), taken from the others.
  auto at = std::find(andInvArray.begin() + 1, andInvArray.end(), icon);
  const bool inRow = at != andInvArray.end();
  const double x = inRow ? slotX(static_cast<int>(at - andInvArray.begin())) : icon->x();
  returning_ = nullptr;
  if (inRow) icon->setPosition(x, values);
  clipIcon(icon);
}

void InventoryBar::cancelDrag() {
  if (dragged_ || myVar(*this).IsClick) Leave();
}

void InventoryBar::onDestroy() {
  // The record outlives the bar: a drag cut short by the end of the game must not stay "under way".
  if (dragged_ && runtime()) {
    myVar(*runtime()).IsClick = false;
    runtime()->endDrag(dragged_);
    dragged_ = nullptr;
  }
}

double InventoryBar::slotX(int k) const {
  auto free = [this](const lk::DisplayObject* icon) { return icon == dragged_ || icon == returning_; };
  if (!free(andInvArray[k])) return andInvArray[k]->x();
  for (int j = 1; j <= heldCount(); ++j)
    if (!free(andInvArray[j])) return andInvArray[j]->x() + (k - j) * kSlotStep;
  return k * kSlotStep;
}

void InventoryBar::openItemCloseUp(lk::DisplayObject* icon) {
  const House& rows = house(*this);
  const ItemCloseUp* closeUp = rows.closeUpOpenedBy(icon->name());
  if (!closeUp) return;
  auto* screen = dynamic_cast<lk::Clip*>(parent());
  if (!screen) return;
  // From inside one item close-up the others stay shut: its close button must lead back to a real view.
  if (rows.closeUpAt(screen->shownLabel())) return;
  myVar(*this).cframe = screen->shownFrame();
  icon->setVisible(false);
  screen->showFrame(closeUp->view);
}

std::vector<std::string> InventoryBar::iconNamesLeftToRight() const {
  std::vector<std::string> names;
  names.reserve(andInvArray.size() - 1);
  for (size_t k = 1; k < andInvArray.size(); ++k) names.push_back(andInvArray[k]->name());
  return names;
}

lk::DisplayObject* InventoryBar::icon(std::string_view name) const {
  if (name.empty() || !runtime() || !house(*this).hasIcon(name)) return nullptr;
  return child(name);
}

int InventoryBar::initInd(const lk::DisplayObject* icon) const {
  auto it = initInd_.find(icon);
  return it == initInd_.end() ? -1 : it->second;
}

void InventoryBar::clipIcon(lk::DisplayObject* icon) {
  if (!icon) return;
  if (unclipped_ == icon) unclipped_ = nullptr;
  // The window in the icon's own space, so that the part of it outside the slots neither shows nor
  // takes a finger.
  icon->setClipRect(icon->localMatrix().inverted().mapRect(kSlotWindow));
}

void InventoryBar::unclipIcon(lk::DisplayObject* icon) {
  if (!icon) return;
  unclipped_ = icon;
  icon->setClipRect(std::nullopt);
}

void InventoryBar::place(lk::DisplayObject* icon, double x) {
  // It follows the finger, or glides home; Leave or the glide's end puts it back in the row.
  if (icon == dragged_ || icon == returning_) return;
  icon->setPosition(x, values);
  if (icon != unclipped_) clipIcon(icon);
}

void InventoryBar::setArrowsAlpha(double alpha) {
  for (std::string_view name : {"Larrow", "Rarrow"})
    if (lk::DisplayObject* arrow = sibling(name)) arrow->setAlpha(alpha);
}

lk::DisplayObject* InventoryBar::sibling(std::string_view name) const {
  return parent() ? parent()->child(name) : nullptr;
}
