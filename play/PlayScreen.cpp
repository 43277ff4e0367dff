#include "play/PlayScreen.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "app/AppRoot.h"
#include "app/MyVar.h"
#include "app/ScreenFlow.h"
#include "play/InventoryBar.h"
#include "play/ItemCloseUps.h"
#include "runtime.h"

using lk::DisplayObject;
using lk::EventType;

namespace {

enum class ViewKind {
  Room,            // walked by the side arrows and horizontal swipes
  CloseUp,         // left by the down arrow or an upward swipe, to its room
  ItemCloseUp,     // opened from a bar icon, left by `closebtn` to the saved view
  CloseButtonOnly  // "f27": left by `closebtn1` to "f1"
};

enum class Extra { None, DialLock };

struct ViewRow {
  const char* label;
  ViewKind kind;
  const char* left;      // room reached by the left arrow (rooms only)
  const char* right;     // room reached by the right arrow (rooms only)
  const char* back;      // room reached by the down arrow (close-ups only)
  const char* clueFlag;  // set on every arrival: seeing the view is enough
  Extra extra = Extra::None;
};

constexpr ViewKind kRoom = ViewKind::Room;
constexpr ViewKind kClose = ViewKind::CloseUp;
constexpr ViewKind kItem = ViewKind::ItemCloseUp;

// Every view of the house, in frame order.
constexpr std::array<ViewRow, 44> kViews{{
    {"main", kRoom, nullptr, "f1", nullptr, nullptr},
    {"f1", kRoom, "main", "f2", nullptr, nullptr},
    {"f2", kRoom, "f1", "f3", nullptr, nullptr},
    {"f3", kRoom, "f2", nullptr, nullptr, nullptr},
    {"f4", kClose, nullptr, nullptr, "f3", nullptr},
    {"f5", kItem, nullptr, nullptr, nullptr, nullptr},
    {"f6", kClose, nullptr, nullptr, "f2", nullptr},
    {"f7", kClose, nullptr, nullptr, "main", nullptr},
    {"f8", kClose, nullptr, nullptr, "f3", "successknow"},
    {"f9", kClose, nullptr, nullptr, "main", nullptr},
    {"f10", kClose, nullptr, nullptr, "f3", nullptr},
    {"f11", kClose, nullptr, nullptr, "f2", "number539know"},
    {"f12", kClose, nullptr, nullptr, "f1", nullptr},
    {"f13", kClose, nullptr, nullptr, "main", nullptr},
    {"f14", kClose, nullptr, nullptr, "f1", nullptr},
    {"f15", kClose, nullptr, nullptr, "f3", nullptr},
    {"f16", kClose, nullptr, nullptr, "main", nullptr},
    {"f17", kClose, nullptr, nullptr, "f3", nullptr},
    {"f18", kClose, nullptr, nullptr, "f1", nullptr},
    {"f19", kClose, nullptr, nullptr, "f1", nullptr},
    {"f20", kClose, nullptr, nullptr, "f2", nullptr},
    {"f21", kItem, nullptr, nullptr, nullptr, nullptr},
    {"f22", kClose, nullptr, nullptr, "f3", nullptr},
    {"f23", kClose, nullptr, nullptr, "f1", nullptr},
    {"f24", kItem, nullptr, nullptr, nullptr, nullptr},
    {"f25", kClose, nullptr, nullptr, "f3", nullptr},
    {"f26", kClose, nullptr, nullptr, "f3", nullptr},
    {"f27", ViewKind::CloseButtonOnly, nullptr, nullptr, nullptr, nullptr},
    {"f28", kClose, nullptr, nullptr, "f1", nullptr},
    {"f29", kItem, nullptr, nullptr, nullptr, nullptr},
    {"f30", kClose, nullptr, nullptr, "f2", nullptr},
    {"f31", kClose, nullptr, nullptr, "main", nullptr},
    {"f32", kClose, nullptr, nullptr, "main", "fish"},
    {"f33", kClose, nullptr, nullptr, "f3", "snake"},
    {"f34", kClose, nullptr, nullptr, "f2", "dinosaur"},
    {"f35", kClose, nullptr, nullptr, "f1", nullptr, Extra::DialLock},
    {"f36", kClose, nullptr, nullptr, "f1", nullptr},
    {"f37", kClose, nullptr, nullptr, "f1", nullptr},
    {"f38", kClose, nullptr, nullptr, "f3", nullptr},
    {"f39", kItem, nullptr, nullptr, nullptr, nullptr},
    {"f40", kClose, nullptr, nullptr, "f2", nullptr},
    {"f41", kClose, nullptr, nullptr, "f3", nullptr},
    {"f42", kClose, nullptr, nullptr, "f1", nullptr},
    {"f43", kClose, nullptr, nullptr, "main", nullptr},
}};

const ViewRow* viewRow(std::string_view label) {
  for (const ViewRow& row : kViews)
    if (label == row.label) return &row;
  return nullptr;
}

struct HotspotRow {
  const char* name;
  const char* room;
  const char* gate;  // the close-up has nothing more to offer once this is set; nullptr: never
  const char* target;
};

constexpr std::array<HotspotRow, 33> kHotspots{{
    {"m1", "main", "paper1_Taken", "f7"},  {"m2", "main", "paper2_Taken", "f9"},
    {"m3", "main", "icon1_Taken", "f13"},  {"m4", "main", "stick_Taken", "f16"},
    {"m5", "main", "icon6_Taken", "f31"},  {"m6", "main", "number137", "f32"},
    {"m7", "main", nullptr, "f43"},        {"m8", "f1", "paper4_Taken", "f12"},
    {"m9", "f1", "key1_Taken", "f14"},     {"m10", "f1", "leaf3_Taken", "f18"},
    {"m11", "f1", "icon5_Taken", "f27"},   {"m12", "f1", "book_Taken", "f28"},
    {"m13", "f1", "heart_Taken", "f35"},   {"m14", "f1", "knife_Taken", "f37"},
    {"m15", "f1", "mainkey_Taken", "f42"}, {"m18", "f1", "pin_Taken", "f19"},
    {"m20", "f1", "box1_Taken", "f23"},    {"m16", "f2", "coloropen", "f6"},
    {"m17", "f2", "number539open", "f11"}, {"m19", "f2", "ballon_Taken", "f20"},
    {"m21", "f2", "number137", "f34"},     {"m211", "f2", "icon4_Taken", "f30"},
    {"m22", "f2", "star_Taken", "f40"},    {"m23", "f3", "photo_Taken", "f4"},
    {"m24", "f3", "successopen", "f8"},    {"m25", "f3", "paper3_Taken", "f10"},
    {"m26", "f3", "leaf1_Taken", "f15"},   {"m27", "f3", "leaf2_Taken", "f17"},
    {"m28", "f3", "leaf5_Taken", "f22"},   {"m29", "f3", "icon3_Taken", "f25"},
    {"m30", "f3", "number137", "f33"},     {"m31", "f3", "green_Taken", "f38"},
    {"m32", "f3", "icon7_Taken", "f41"},
}};

const HotspotRow* hotspotRow(std::string_view name) {
  for (const HotspotRow& row : kHotspots)
    if (name == row.name) return &row;
  return nullptr;
}

// A flag of the record by name; a name it lacks reads as false and cannot be set.
bool flagIsSet(const char* name) {
  const bool* f = name ? MyVar::flag(name) : nullptr;
  return f && *f;
}
void setFlag(const char* name) {
  if (bool* f = name ? MyVar::flag(name) : nullptr) *f = true;
}

// The dials of "f35" and the rest labels of the code 1-3-7.
constexpr std::array<std::pair<const char*, const char*>, 3> kDialCode{
    {{"d1", "a2"}, {"d2", "a4"}, {"d3", "a8"}}};

std::string twoDigits(int32_t n) {
  return n < 10 ? "0" + std::to_string(n) : std::to_string(n);
}

}  // namespace

void PlayScreen::describe(lk::ClassSpec<PlayScreen>& c) {
  c.frame(1, &PlayScreen::init);
  for (const ViewRow& row : kViews) c.frame(std::string(row.label), &PlayScreen::onViewFrame);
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
ScreenFlow* PlayScreen::flow() const {
  return dynamic_cast<ScreenFlow*>(parent());
}
AppRoot* PlayScreen::appRoot() const {
  return parent() ? dynamic_cast<AppRoot*>(parent()->parent()) : nullptr;
}

DisplayObject* PlayScreen::barIcon(std::string_view name) const {
  InventoryBar* b = bar();
  return b ? b->icon(name) : nullptr;
}

void PlayScreen::wire(std::string_view path, void (PlayScreen::*handler)()) {
  if (DisplayObject* o = descendant(path)) o->on(EventType::Tap, this, handler);
}
void PlayScreen::unwire(std::string_view path, void (PlayScreen::*handler)()) {
  if (DisplayObject* o = descendant(path)) o->off(EventType::Tap, this, handler);
}

void PlayScreen::moveTo(const char* view) {
  if (view) showFrame(view);
}

// --- start-up and views --------------------------------------------------------------------------

void PlayScreen::init() {
  stop();
  swipe = false;
  for (const char* overlay : {"HelpMc", "wthrough1"})
    if (DisplayObject* o = child(overlay)) o->setVisible(false);

  if (DisplayObject* categories = child("catMc")) {
    for (const char* item : {"it1", "it2", "it3", "it4"})
      if (DisplayObject* button = categories->child(item))
        button->on(EventType::Tap, this, &PlayScreen::clickFunc);
  }
  wire("moreMc.closeBtn", &PlayScreen::closeFunc);
  wire("catMc.closeBtn", &PlayScreen::catcloseFunc);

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

void PlayScreen::onViewFrame() {
  stop();
  const ViewRow* row = viewRow(shownLabel());
  if (!row) return;
  SwipeAndTap();

  DisplayObject* left = child("leftbtn");
  DisplayObject* right = child("rightbtn");
  DisplayObject* down = child("downbtn");
  if (left) left->setVisible(row->left != nullptr);
  if (right) right->setVisible(row->right != nullptr);
  if (down) down->setVisible(row->back != nullptr);

  if (left && row->left) left->on(EventType::Tap, this, &PlayScreen::leftbtnFun);
  if (right && row->right) right->on(EventType::Tap, this, &PlayScreen::rightbtnFun);
  if (down && row->back) down->on(EventType::Tap, this, &PlayScreen::downbtnFun);
  if (row->kind == ViewKind::Room) {
    for (const HotspotRow& spot : kHotspots)
      if (std::string_view(spot.room) == row->label)
        if (DisplayObject* m = child(spot.name)) m->on(EventType::Tap, this, &PlayScreen::mcfun);
  }
  if (row->kind == ViewKind::ItemCloseUp) wire("closebtn", &PlayScreen::closebtnfun);
  if (row->kind == ViewKind::CloseButtonOnly) wire("closebtn1", &PlayScreen::closebtn1fun);

  if (row->clueFlag) setFlag(row->clueFlag);
  if (row->extra == Extra::DialLock) setUpDials();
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
  fingerX = std::trunc(touch.stageX);
  fingerY = std::trunc(touch.stageY);
}

void PlayScreen::onTouchEnd(lk::Event& touch) {
  ScreenFlow* screens = flow();
  if ((screens && screens->Pause) || swipe) return;
  const ViewRow* row = viewRow(shownLabel());
  if (!row) return;
  double endX = touch.stageX, endY = touch.stageY;
  bool level = fingerY - 100 < endY && endY < fingerY + 100;
  bool upright = fingerX - 100 < endX && endX < fingerX + 100;
  auto shown = [this](const char* name) {
    DisplayObject* o = child(name);
    return o && o->visible();
  };

  if (endX < fingerX - 150 && level) {
    if (shown("rightbtn") && !MyVar::IsClick && row->right) {
      remov();
      moveTo(row->right);
    }
  } else if (endX > fingerX + 150 && level) {
    if (shown("leftbtn") && !MyVar::IsClick && row->left) {
      remov();
      moveTo(row->left);
    }
  } else if (endY < fingerY - 150 && upright) {
    if (shown("downbtn") && !MyVar::IsClick) moveTo(row->back);
  }
}

void PlayScreen::remov() {
  fingerX = 0;
  fingerY = 0;
  lk::Stage& stage = runtime()->stage();
  stage.off(EventType::TouchBegin, this, &PlayScreen::onTouchBegin);
  stage.off(EventType::TouchEnd, this, &PlayScreen::onTouchEnd);
}

void PlayScreen::leftbtnFun() {
  unwire("leftbtn", &PlayScreen::leftbtnFun);
  if (const ViewRow* row = viewRow(shownLabel())) moveTo(row->left);
}

void PlayScreen::rightbtnFun() {
  unwire("rightbtn", &PlayScreen::rightbtnFun);
  if (const ViewRow* row = viewRow(shownLabel())) moveTo(row->right);
}

void PlayScreen::downbtnFun() {
  unwire("downbtn", &PlayScreen::downbtnFun);
  if (const ViewRow* row = viewRow(shownLabel())) moveTo(row->back);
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
  if (!pendingView.empty()) {
    // Moved once the animation that unlocked has finished its own step, never in the middle of it.
    runtime()->timers().delay(this, 0, [this, view = pendingView] { moveWhenUnlocked(view); });
    pendingView.clear();
  }
}

void PlayScreen::moveWhenUnlocked(const std::string& view) {
  // Jumping away now would destroy the animation that holds the lock before it unlocks.
  if (swipe) {
    pendingView = view;
    return;
  }
  showFrame(view);
}

// --- hotspots and close buttons ------------------------------------------------------------------

void PlayScreen::mcfun(lk::Event& tap) {
  DisplayObject* spot = tap.handledBy;
  const HotspotRow* row = spot ? hotspotRow(spot->name()) : nullptr;
  if (!row || flagIsSet(row->gate)) return;
  spot->off(EventType::Tap, this, &PlayScreen::mcfun);
  moveTo(row->target);
}

void PlayScreen::closebtnfun() {
  if (const ItemCloseUp* shown = itemCloseUpAt(shownLabel())) {
    DisplayObject* icon = barIcon(shown->icon);
    if (flagIsSet(shown->usedUp)) {
      if (icon) icon->setVisible(false);
      if (!shown->onceFlag || !flagIsSet(shown->onceFlag)) {
        setFlag(shown->onceFlag);
        invSpliceFun(icon);
      }
    } else {
      if (icon) icon->setVisible(true);
      if (shown->afterShown == ItemCloseUp::After::BoxIconRule) visfun1();
      if (shown->afterShown == ItemCloseUp::After::BookIconRule) visfun2();
    }
  }
  // The saved view is written whenever an item close-up opens; without one the hall is the safe way out.
  if (MyVar::cframe)
    showFrame(*MyVar::cframe);
  else
    showFrame("main");
}

void PlayScreen::closebtn1fun() {
  showFrame("f1");
}

void PlayScreen::visfun1() {
  auto* box = dynamic_cast<lk::Clip*>(barIcon("Box1"));
  if (!box) return;
  if (MyVar::leaf_hit) box->showFrame(2);
  const std::array<bool, 5> marks{MyVar::leaf1_hit, MyVar::leaf2_hit, MyVar::leaf3_hit, MyVar::leaf4_hit,
                                  MyVar::leaf5_hit};
  for (size_t i = 0; i < marks.size(); ++i)
    if (DisplayObject* mark = box->child("d" + std::to_string(i + 1))) mark->setVisible(marks[i]);
}

void PlayScreen::visfun2() {
  DisplayObject* closed = barIcon("Book");
  DisplayObject* open = barIcon("Book1");
  if (MyVar::bookopen) {
    if (open) open->setVisible(true);
    if (!MyVar::eee) {
      MyVar::eee = true;
      andInvFunc(open);
    }
    if (closed) closed->setVisible(false);
    if (!MyVar::el) {
      MyVar::el = true;
      invSpliceFun(closed);
    }
  } else if (open) {
    open->setVisible(false);
  }
}

// --- the dial lock of "f35" ----------------------------------------------------------------------

void PlayScreen::setUpDials() {
  if (MyVar::number137) {
    showFrame("f36");
    return;
  }
  for (const auto& [name, rest] : kDialCode) {
    if (Dial* dial = childAs<Dial>(name)) {
      dial->count = 0;
      dial->on(EventType::Tap, this, &PlayScreen::CLickFun);
    }
  }
}

void PlayScreen::CLickFun(lk::Event& tap) {
  auto* dial = dynamic_cast<Dial*>(tap.handledBy);
  if (!dial) return;
  playSound("num sound");
  dial->startNextTurn();
  check_Fun();
}

void PlayScreen::check_Fun() {
  for (const auto& [dial, rest] : kDialCode) {
    auto* d = dynamic_cast<lk::Clip*>(child(dial));
    if (!d || d->shownLabel() != rest) return;
  }
  if (!(MyVar::snake && MyVar::fish && MyVar::dinosaur)) return;
  MyVar::number137 = true;
  for (const auto& [dial, rest] : kDialCode)
    if (DisplayObject* d = child(dial)) d->off(EventType::Tap, this, &PlayScreen::CLickFun);
  runtime()->timers().delay(this, 500, [this] { moveWhenUnlocked("f36"); });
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
  ScreenFlow* screens = flow();
  if (screens && screens->Pause) return;
  MyVar::gcount += 1;
  sec = MyVar::gcount % 60;
  ssec = twoDigits(sec);
  min = MyVar::gcount / 60;
  smin = twoDigits(min);
  if (auto* clock = childAs<lk::TextBox>("times")) clock->setText(smin + ":" + ssec);
}

// --- the help menu -------------------------------------------------------------------------------

void PlayScreen::helpFunc() {
  if (ScreenFlow* screens = flow()) {
    screens->Pause = true;
    screens->gameDisable = true;
  }
  if (DisplayObject* menu = child("HelpMc")) menu->setVisible(true);
  helpEnaFun();
}

void PlayScreen::helpEnaFun() {
  wire("HelpMc.clsBtn", &PlayScreen::helpClsFunc);
  wire("HelpMc.mgame", &PlayScreen::mgamesfun);
  wire("HelpMc.wthrwMc", &PlayScreen::wthrwfun);
  wire("HelpMc.musicMc", &PlayScreen::musicFunc);
  wire("HelpMc.instMc", &PlayScreen::instFunc);
}

void PlayScreen::helpClsFunc() {
  if (ScreenFlow* screens = flow()) {
    screens->Pause = false;
    screens->gameDisable = false;
  }
  // The volume and instructions buttons stay wired; wiring them again later changes nothing.
  unwire("HelpMc.clsBtn", &PlayScreen::helpClsFunc);
  unwire("HelpMc.mgame", &PlayScreen::mgamesfun);
  unwire("HelpMc.wthrwMc", &PlayScreen::wthrwfun);
  helpDisFun();
}

void PlayScreen::helpDisFun() {
  if (DisplayObject* menu = child("HelpMc")) menu->setVisible(false);
}

void PlayScreen::musicFunc() {
  if (ScreenFlow* screens = flow()) screens->muteFun();
}

void PlayScreen::instFunc() {
  if (DisplayObject* panel = child("instMc"))
    runtime()->tweens().to(panel, 0.2, lk::TweenTo{.y = 0}, lk::Easing::Default, 0,
                           [this] { inscloseFunc(); });
}

void PlayScreen::inscloseFunc() {
  wire("instMc.clsBtn", &PlayScreen::instMcClsFunc);
}

void PlayScreen::instMcClsFunc() {
  if (DisplayObject* panel = child("instMc")) runtime()->tweens().to(panel, 0.2, lk::TweenTo{.y = -470});
}

void PlayScreen::mgamesfun() {
  if (DisplayObject* panel = child("catMc")) runtime()->tweens().to(panel, 0.1, lk::TweenTo{.y = 0});
}

void PlayScreen::clickFunc(lk::Event& tap) {
  if (!tap.handledBy) return;
  const std::string& button = tap.handledBy->name();
  str = button.size() > 2 ? button.substr(2) : std::string();
  lk::callExposed(child("moreMc"), "Main");
  placePanel("catMc", 600);
  placePanel("moreMc", 0);
}

void PlayScreen::closeFunc() {
  lk::callExposed(child("moreMc"), "remove");
  placePanel("catMc", 0);
  placePanel("moreMc", -600);
}

void PlayScreen::catcloseFunc() {
  placePanel("catMc", 600);
}

void PlayScreen::placePanel(const char* name, double y) {
  if (DisplayObject* panel = child(name)) {
    runtime()->tweens().killTweensOf(panel);  // a slide still under way would carry it back
    panel->setY(y);
  }
}

void PlayScreen::wthrwfun() {
  ScreenFlow* screens = flow();
  DisplayObject* overlay = child("wthrough1");
  if (overlay) {
    overlay->setVisible(true);
    if (DisplayObject* close = overlay->child("wclsBtn")) close->setVisible(screens && screens->walkLoaded);
  }
  if (AppRoot* root = appRoot()) root->wthrw = true;
  if (screens && screens->sound && screens->sc.valid()) screens->stopAllSounds();
  unwire("HelpMc.clsBtn", &PlayScreen::helpClsFunc);
  unwire("HelpMc.mgame", &PlayScreen::mgamesfun);
  unwire("HelpMc.wthrwMc", &PlayScreen::wthrwfun);
  helpDisFun();
  wire("wthrough1.wclsBtn", &PlayScreen::wthrwClsFunc);
}

void PlayScreen::wthrwClsFunc() {
  ScreenFlow* screens = flow();
  if (screens && screens->sound) screens->restartMusic();
  if (AppRoot* root = appRoot()) root->wthrw = false;
  if (screens) screens->Pause = false;
  DisplayObject* overlay = child("wthrough1");
  lk::callExposed(overlay, "delVideoFun");
  if (screens) screens->gameDisable = false;
  unwire("wthrough1.wclsBtn", &PlayScreen::wthrwClsFunc);
  if (overlay) overlay->setVisible(false);
}

// --- sound and the end ---------------------------------------------------------------------------

void PlayScreen::playSound(const std::string& name) {
  // Effects follow the effects slider of the volume panel.
  ScreenFlow* screens = flow();
  runtime()->sound().play(name, 0, 1, screens ? screens->svol : 1.0);
}

void PlayScreen::callCong() {
  remov();
  runtime()->timers().cancel(gtime);
  gtime = 0;
  if (InventoryBar* b = bar()) b->stopScrolling();
  if (ScreenFlow* screens = flow()) screens->showFrame("cong");
}
