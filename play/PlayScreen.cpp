#include "play/PlayScreen.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "state/House.h"
#include "state/MyVar.h"
#include "play/HelpMenu.h"
#include "play/InventoryBar.h"
#include "play/PlayScreenHost.h"
#include "runtime.h"

using lk::DisplayObject;
using lk::EventType;

namespace {

// The house's row of a view; nullptr for a frame that is not one.
const ViewRow* viewRow(const lk::DisplayObject& screen, std::string_view label) {
  return house(screen).view(label);
}

std::string twoDigits(int32_t n) {
  return n < 10 ? "0" + std::to_string(n) : std::to_string(n);
}

}  // namespace

void PlayScreen::describe(lk::ClassSpec<PlayScreen>& c) {
  // Frame 1 starts the screen; the views are the rows of house/views.house, so the frames are told
  // apart here rather than bound by label when the class is registered.
  c.everyFrame(&PlayScreen::onFrame);
  c.field("swipe", &PlayScreen::swipe);
  c.field("fingerX", &PlayScreen::fingerX);
  c.field("fingerY", &PlayScreen::fingerY);
  c.field("sec", &PlayScreen::sec);
  c.field("min", &PlayScreen::min);
  c.field("str", &PlayScreen::str);
  c.call("callCong", &PlayScreen::callCong);
  c.call("DisabledFunc", &PlayScreen::DisabledFunc);
  c.call("EnabledFunc", &PlayScreen::EnabledFunc);
}

// --- lookups -------------------------------------------------------------------------------------

InventoryBar* PlayScreen::bar() const {
  return childAs<InventoryBar>("speedControl");
}
PlayScreenHost* PlayScreen::flow() const {
  return dynamic_cast<PlayScreenHost*>(parent());
}

DisplayObject* PlayScreen::barIcon(std::string_view name) const {
  InventoryBar* b = bar();
  return b ? b->icon(name) : nullptr;
}

void PlayScreen::moveTo(const std::string& view) {
  if (!view.empty()) showFrame(view);
}

// --- start-up and views --------------------------------------------------------------------------

void PlayScreen::init() {
  stop();
  swipe = false;
  if (HelpMenu* menu = helpMenu()) menu->setUp();

  for (EventType key : {EventType::LeftKey, EventType::RightKey, EventType::DownKey})
    runtime()->app().on(key, this, &PlayScreen::arrowKey);

  gtime = runtime()->timers().interval(this, 1000, [this] { gtimefun(); });
  sec = 0;
  min = 0;
  ssec.clear();
  smin.clear();
  if (auto* clock = childAs<lk::TextBox>("times")) clock->setText("00:00");

  if (InventoryBar* b = bar()) {
    b->prepareIcons();
    b->setUp();
    if (DisplayObject* help = b->helpButton()) help->on(EventType::Tap, this, &PlayScreen::helpFunc);
  }

  showFrame("main");
  visfun1();
  visfun2();
}

void PlayScreen::onFrame() {
  if (shownFrame() == 1)
    init();
  else
    onViewFrame();
}

void PlayScreen::onViewFrame() {
  stop();
  const ViewRow* row = viewRow(*this, shownLabel());
  if (!row) return;
  SwipeAndTap();

  DisplayObject* left = child("leftbtn");
  DisplayObject* right = child("rightbtn");
  DisplayObject* down = child("downbtn");
  const bool hasDown = row->kind == ViewKind::CloseUp;
  if (left) left->setVisible(!row->left.empty());
  if (right) right->setVisible(!row->right.empty());
  if (down) down->setVisible(hasDown);

  if (left && !row->left.empty()) left->on(EventType::Tap, this, &PlayScreen::leftbtnFun);
  if (right && !row->right.empty()) right->on(EventType::Tap, this, &PlayScreen::rightbtnFun);
  if (down && hasDown) down->on(EventType::Tap, this, &PlayScreen::downbtnFun);
  for (const HotspotRow& spot : house(*this).hotspots)
    if (spot.room == row->label)
      if (DisplayObject* m = child(spot.name)) m->on(EventType::Tap, this, &PlayScreen::mcfun);
  if (row->kind == ViewKind::ItemCloseUp) wire("closebtn", &PlayScreen::closebtnfun);
  if (row->kind == ViewKind::CloseButton) wire("closebtn1", &PlayScreen::closebtn1fun);

  if (!row->clue.empty()) myVar(*this).raise(row->clue);
  if (const DialLockRow* lock = house(*this).lock(row->label)) setUpDials(*lock);
  // The pictures of this view and of those one step away are made off the frame path, so that a
  // step never waits for them. They are asked for after this frame: reading the pictures of the
  // views around (parsing them) is no part of the step to this one.
  bool waiting = !aheadViews_.empty();
  aheadViews_ = {row->label};
  for (std::string& v : viewsOneStepFrom(row->label)) aheadViews_.push_back(std::move(v));
  if (!waiting)
    runtime()->timers().delay(this, 0, [this] {
      std::vector<std::string> views = std::move(aheadViews_);
      aheadViews_.clear();
      runtime()->prepareFramesAhead(*this, views);
    });
  resumeTimedMove();
}

std::vector<PlayScreen::Way> PlayScreen::waysOneStepFrom(std::string_view view) const {
  std::vector<Way> out;
  const ViewRow* row = viewRow(*this, view);
  if (!row) return out;
  auto add = [&](std::string_view v, std::string_view tap) {
    if (v.empty() || v == view) return;
    for (const Way& w : out)
      if (w.view == v) return;
    out.push_back({std::string(v), std::string(tap)});
  };
  add(row->left, "leftbtn");
  add(row->right, "rightbtn");
  const MyVar& state = myVar(*this);
  for (const HotspotRow& spot : house(*this).hotspots)
    if (view == spot.room && !state.isSet(spot.gate)) add(spot.target, spot.name);
  if (row->kind == ViewKind::CloseUp) add(row->back, "downbtn");
  if (row->kind == ViewKind::CloseButton) add(row->back, "closebtn1");
  if (row->kind == ViewKind::ItemCloseUp) {
    if (const std::optional<int>& saved = myVar(*this).cframe; saved && definition())
      add(definition()->labelAt(*saved), "closebtn");
    else
      add("main", "closebtn");
  } else {
    for (const ItemCloseUp& c : house(*this).closeUps) {
      for (const std::string& name : {c.icon, c.alsoOpenedBy}) {
        const DisplayObject* icon = name.empty() ? nullptr : barIcon(name);
        if (icon && icon->visible()) add(c.view, "speedControl." + name);
      }
    }
  }
  return out;
}

std::vector<std::string> PlayScreen::viewsOneStepFrom(std::string_view view) const {
  std::vector<std::string> out;
  for (Way& w : waysOneStepFrom(view)) out.push_back(std::move(w.view));
  return out;
}

// --- swipes and arrows ---------------------------------------------------------------------------

void PlayScreen::SwipeAndTap() {
  // The runtime delivers every touch as a single point already: nothing to switch here.
  fingerX = 0;
  fingerY = 0;
  lk::Stage& stage = runtime()->stage();
  stage.on(EventType::TouchBegin, this, &PlayScreen::onTouchBegin);
  stage.on(EventType::TouchEnd, this, &PlayScreen::onTouchEnd);
}

void PlayScreen::onTouchBegin(lk::Event& touch) {
  fingerX = std::trunc(touch.where.x);
  fingerY = std::trunc(touch.where.y);
}

void PlayScreen::onTouchEnd(lk::Event& touch) {
  PlayScreenHost* screens = flow();
  if ((screens && screens->Pause) || swipe) return;
  const ViewRow* row = viewRow(*this, shownLabel());
  if (!row) return;
  double endX = touch.where.x, endY = touch.where.y;
  bool level = fingerY - 100 < endY && endY < fingerY + 100;
  bool upright = fingerX - 100 < endX && endX < fingerX + 100;
  auto shown = [this](const char* name) {
    DisplayObject* o = child(name);
    return o && o->visible();
  };

  if (endX < fingerX - 150 && level) {
    if (shown("rightbtn") && !myVar(*this).IsClick && !row->right.empty()) {
      remov();
      moveTo(row->right);
    }
  } else if (endX > fingerX + 150 && level) {
    if (shown("leftbtn") && !myVar(*this).IsClick && !row->left.empty()) {
      remov();
      moveTo(row->left);
    }
  } else if (endY < fingerY - 150 && upright) {
    if (shown("downbtn") && !myVar(*this).IsClick && row->kind == ViewKind::CloseUp) moveTo(row->back);
  }
}

void PlayScreen::remov() {
  fingerX = 0;
  fingerY = 0;
  lk::Stage& stage = runtime()->stage();
  stage.off(EventType::TouchBegin, this, &PlayScreen::onTouchBegin);
  stage.off(EventType::TouchEnd, this, &PlayScreen::onTouchEnd);
}

void PlayScreen::arrowKey(lk::Event& key) {
  // A keyboard's arrow taps the arrow drawn for it, and only where a finger could: shown, wired, not
  // covered by a dialog or a menu, not under the input lock, no icon in the hand.
  struct Arrow {
    EventType key;
    const char* name;
    void (PlayScreen::*tap)();
  };
  static constexpr Arrow kArrows[] = {{EventType::LeftKey, "leftbtn", &PlayScreen::leftbtnFun},
                                      {EventType::RightKey, "rightbtn", &PlayScreen::rightbtnFun},
                                      {EventType::DownKey, "downbtn", &PlayScreen::downbtnFun}};
  for (const Arrow& a : kArrows) {
    if (a.key != key.type) continue;
    DisplayObject* arrow = child(a.name);
    if (!arrow || myVar(*this).IsClick || !arrow->has(EventType::Tap, this, a.tap)) return;
    if (runtime()->wouldTakeTap(*arrow)) (this->*a.tap)();
    return;
  }
}

void PlayScreen::leftbtnFun() {
  unwire("leftbtn", &PlayScreen::leftbtnFun);
  if (const ViewRow* row = viewRow(*this, shownLabel())) moveTo(row->left);
}

void PlayScreen::rightbtnFun() {
  unwire("rightbtn", &PlayScreen::rightbtnFun);
  if (const ViewRow* row = viewRow(*this, shownLabel())) moveTo(row->right);
}

void PlayScreen::downbtnFun() {
  unwire("downbtn", &PlayScreen::downbtnFun);
  if (const ViewRow* row = viewRow(*this, shownLabel()); row && row->kind == ViewKind::CloseUp) moveTo(row->back);
}

void PlayScreen::DisabledFunc() {
  swipe = true;
  setTakesInput(false);
  setChildrenTakeInput(false);
}

void PlayScreen::EnabledFunc() {
  swipe = false;
  setTakesInput(true);
  setChildrenTakeInput(true);
  resumeTimedMove();
}

bool PlayScreen::timedMovesWait() const {
  // Jumping away now would destroy the animation that holds the lock before it unlocks, or leave an
  // item close-up behind with its icon hidden for good.
  return swipe || house(*this).closeUpAt(shownLabel()) != nullptr;
}

void PlayScreen::moveWhenUnlocked(const std::string& view) {
  if (timedMovesWait()) {
    pendingView = view;
    return;
  }
  showFrame(view);
}

void PlayScreen::resumeTimedMove() {
  if (pendingView.empty() || timedMovesWait()) return;
  // Moved once the step that freed the screen has finished, never in the middle of it.
  runtime()->timers().delay(this, 0, [this, view = pendingView] { moveWhenUnlocked(view); });
  pendingView.clear();
}

// --- hotspots and close buttons ------------------------------------------------------------------

void PlayScreen::mcfun(lk::Event& tap) {
  DisplayObject* spot = tap.handledBy;
  const HotspotRow* row = spot ? house(*this).hotspot(spot->name()) : nullptr;
  if (!row || myVar(*this).isSet(row->gate)) return;
  spot->off(EventType::Tap, this, &PlayScreen::mcfun);
  moveTo(row->target);
}

void PlayScreen::closebtnfun() {
  if (const ItemCloseUp* shown = house(*this).closeUpAt(shownLabel())) {
    DisplayObject* icon = barIcon(shown->icon);
    if (myVar(*this).isSet(shown->usedUp)) {
      if (icon) icon->setVisible(false);
      if (shown->onceFlag.empty() || !myVar(*this).isSet(shown->onceFlag)) {
        myVar(*this).raise(shown->onceFlag);
        invSpliceFun(icon);
      }
    } else {
      if (icon) icon->setVisible(true);
      if (shown->afterShown == ItemCloseUp::After::Marks) showMarks(*shown);
      if (shown->afterShown == ItemCloseUp::After::Swap) swapIcons(*shown);
    }
  }
  // The saved view is written whenever an item close-up opens; without one the hall is the safe way out.
  if (const std::optional<int>& cframe = myVar(*this).cframe)
    showFrame(*cframe);
  else
    showFrame("main");
}

void PlayScreen::closebtn1fun() {
  if (const ViewRow* row = viewRow(*this, shownLabel()); row && row->kind == ViewKind::CloseButton) moveTo(row->back);
}

void PlayScreen::visfun1() {
  for (const ItemCloseUp& c : house(*this).closeUps)
    if (c.afterShown == ItemCloseUp::After::Marks) showMarks(c);
}

void PlayScreen::visfun2() {
  for (const ItemCloseUp& c : house(*this).closeUps)
    if (c.afterShown == ItemCloseUp::After::Swap) swapIcons(c);
}

void PlayScreen::showMarks(const ItemCloseUp& closeUp) {
  auto* icon = dynamic_cast<lk::Clip*>(barIcon(closeUp.icon));
  const DropRule* drop = house(*this).dropAt(closeUp.view);
  if (!icon || !drop) return;
  const MyVar& state = myVar(*this);
  if (const SetCheck* set = house(*this).set(drop->set); set && state.isSet(set->raises)) icon->showFrame(2);
  for (const DropItem& item : drop->items)
    if (DisplayObject* mark = item.slot.empty() ? nullptr : icon->child(item.slot)) mark->setVisible(state.isSet(item.flag));
}

void PlayScreen::swapIcons(const ItemCloseUp& closeUp) {
  DisplayObject* first = barIcon(closeUp.icon);
  DisplayObject* second = barIcon(closeUp.alsoOpenedBy);
  MyVar& state = myVar(*this);
  if (state.isSet(closeUp.swapWhen)) {
    if (second) second->setVisible(true);
    if (!state.isSet(closeUp.addedOnce)) {
      state.raise(closeUp.addedOnce);
      andInvFunc(second);
    }
    if (first) first->setVisible(false);
    if (!state.isSet(closeUp.removedOnce)) {
      state.raise(closeUp.removedOnce);
      invSpliceFun(first);
    }
  } else if (second) {
    second->setVisible(false);
  }
}

// --- the dial lock of "f35" ----------------------------------------------------------------------

void PlayScreen::setUpDials(const DialLockRow& lock) {
  if (myVar(*this).isSet(lock.solved)) {
    showFrame(lock.then);
    return;
  }
  for (size_t i = 0; i < lock.code.size(); ++i) {
    DisplayObject* d = child(DialLockRow::dialName(i));
    if (auto* dial = dynamic_cast<HeldDial*>(d)) {
      dial->resetTurns();
      d->on(EventType::Tap, this, &PlayScreen::CLickFun);
    }
  }
}

void PlayScreen::CLickFun(lk::Event& tap) {
  auto* dial = dynamic_cast<HeldDial*>(tap.handledBy);
  if (!dial) return;
  playSound("num sound");
  dial->startNextTurn();
  check_Fun();
}

void PlayScreen::check_Fun() {
  // The lock of the view shown: its row holds the code, the clues and where it leads.
  const DialLockRow* lock = house(*this).lock(shownLabel());
  MyVar& state = myVar(*this);
  if (!lock || !lock->opensWith(state, [this](const std::string& dial) {
        auto* d = dynamic_cast<lk::Clip*>(child(dial));
        return d ? d->shownLabel() : std::string();
      }))
    return;
  state.raise(lock->solved);
  for (size_t i = 0; i < lock->code.size(); ++i)
    if (DisplayObject* d = child(DialLockRow::dialName(i))) d->off(EventType::Tap, this, &PlayScreen::CLickFun);
  runtime()->timers().delay(this, 500, [this, then = lock->then] { moveWhenUnlocked(then); });
}

// --- the inventory bar ---------------------------------------------------------------------------

void PlayScreen::andInvFunc(DisplayObject* icon) {
  if (InventoryBar* b = bar()) b->andInvFunc(icon);
}

void PlayScreen::invSpliceFun(DisplayObject* icon) {
  if (InventoryBar* b = bar()) b->invSpliceFun(icon);
}

// --- the clock -----------------------------------------------------------------------------------

void PlayScreen::gtimefun() {
  PlayScreenHost* screens = flow();
  if (screens && screens->Pause) return;
  int32_t& gcount = myVar(*this).gcount;
  gcount += 1;
  sec = gcount % 60;
  ssec = twoDigits(sec);
  min = gcount / 60;
  smin = twoDigits(min);
  if (auto* clock = childAs<lk::TextBox>("times")) clock->setText(smin + ":" + ssec);
}

// --- the help menu and what covers the game ----------------------------------------------------

HelpMenu* PlayScreen::helpMenu() const {
  return childAs<HelpMenu>("HelpMc");
}

void PlayScreen::helpFunc() {
  if (HelpMenu* menu = helpMenu()) menu->helpFunc();
}

bool PlayScreen::helpPanelUp() const {
  HelpMenu* menu = helpMenu();
  return menu && menu->helpPanelUp();
}

void PlayScreen::holdInput() {
  if (InventoryBar* b = bar()) b->cancelDrag();
  lk::Runtime* rt = runtime();
  if (!rt || !rt->focus()) return;
  heldFocus_ = rt->focus()->weak_from_this();
  rt->setFocus(nullptr);
}

void PlayScreen::resumeInput() {
  PlayScreenHost* screens = flow();
  lk::Runtime* rt = runtime();
  if ((screens && screens->Pause) || !rt) return;
  auto field = std::dynamic_pointer_cast<lk::TextBox>(heldFocus_.lock());
  heldFocus_.reset();
  // Only a field still in the view it was typed in, and only when nothing took the keyboard since.
  if (!field || rt->focus()) return;
  for (const DisplayObject* p = field.get(); p; p = p->parent()) {
    if (p != this) continue;
    rt->setFocus(field.get());
    return;
  }
}

// --- sound and the end ---------------------------------------------------------------------------

void PlayScreen::playSound(const std::string& name) {
  // The play screen only ever runs inside the screen flow, which owns the effects volume.
  if (PlayScreenHost* screens = flow()) screens->playSound(name);
}

void PlayScreen::callCong() {
  remov();
  // A drag still under way ends here: nothing of it may answer a release on the next screen.
  if (InventoryBar* b = bar()) b->cancelDrag();
  runtime()->timers().cancel(gtime);
  gtime = 0;
  if (InventoryBar* b = bar()) b->stopScrolling();
  if (DisplayObject* overlay = child("wthrough1"); overlay && overlay->visible())
    lk::callExposed(overlay, "delVideoFun");
  if (PlayScreenHost* screens = flow()) screens->showCongratulations();
}
