/*
 * Opens and closes the help panels over the held game. Opening sets Pause and gameDisable and
 * holds the play screen's input; these are undone in helpClsFunc or, once the walkthrough has
 * taken the menu's place, in wthrwClsFunc. Panels are looked up by path on the parent PlayScreen
 * at each use, so a missing one is skipped. For the sliding panels y is the only record of whether
 * they are up.
 */
#include "play/HelpMenu.h"

#include <array>

#include "play/HintCard.h"
#include "play/PlayScreen.h"
#include "play/PlayScreenHost.h"
#include "runtime.h"

using lk::DisplayObject;
using lk::EventType;

namespace {

// The menu's panels and where each rests out of sight.
struct HelpPanelRow {
  const char* name;
  double rest;
};
// A panel is shown at y 0. The same rest values stand as literals in instMcClsFunc, clickFunc,
// closeFunc and catcloseFunc, and helpPanelUp compares against these exactly, so they must change
// together.
constexpr std::array<HelpPanelRow, 3> kHelpPanels{{{"instMc", -470}, {"catMc", 600}, {"moreMc", -600}}};

}  // namespace

void HelpMenu::describe(lk::ClassSpec<HelpMenu>&) {}

PlayScreen* HelpMenu::screen() const {
  return dynamic_cast<PlayScreen*>(parent());
}

PlayScreenHost* HelpMenu::flow() const {
  PlayScreen* s = screen();
  return s ? s->flow() : nullptr;
}

DisplayObject* HelpMenu::panel(std::string_view path) const {
  PlayScreen* s = screen();
  return s ? s->descendant(path) : nullptr;
}

void HelpMenu::wirePanel(std::string_view path, void (HelpMenu::*handler)()) {
  if (DisplayObject* o = panel(path)) o->on(EventType::Tap, this, handler);
}

void HelpMenu::unwirePanel(std::string_view path, void (HelpMenu::*handler)()) {
  if (DisplayObject* o = panel(path)) o->off(EventType::Tap, this, handler);
}

// These taps are wired once and stay wired, unlike the menu's own buttons, which helpEnaFun wires
// at each opening.
void HelpMenu::setUp() {
  setVisible(false);
  if (DisplayObject* overlay = panel("wthrough1")) overlay->setVisible(false);
  if (DisplayObject* categories = panel("catMc")) {
    for (const char* item : {"it1", "it2", "it3", "it4"})
      if (DisplayObject* button = categories->child(item)) button->on(EventType::Tap, this, &HelpMenu::clickFunc);
  }
  wirePanel("moreMc.closeBtn", &HelpMenu::closeFunc);
  wirePanel("catMc.closeBtn", &HelpMenu::catcloseFunc);
}

void HelpMenu::helpFunc() {
  if (PlayScreenHost* screens = flow()) {
    screens->Pause = true;
    screens->gameDisable = true;
  }
  // Paired with resumeInput in helpClsFunc and wthrwClsFunc; a new way out of the menu needs it
  // too.
  if (PlayScreen* s = screen()) s->holdInput();
  setVisible(true);
  // From here the walkthrough can be opened: its video starts loading now, not with the play screen.
  lk::callExposed(panel("wthrough1"), "loadFun");
  helpEnaFun();
}

void HelpMenu::helpEnaFun() {
  wire("clsBtn", &HelpMenu::helpClsFunc);
  wire("mgame", &HelpMenu::mgamesfun);
  wire("wthrwMc", &HelpMenu::wthrwfun);
  wire("musicMc", &HelpMenu::musicFunc);
  wire("instMc", &HelpMenu::instFunc);
  wire("hintMc", &HelpMenu::hintFunc);
}

void HelpMenu::hintFunc() {
  if (auto* card = dynamic_cast<HintCard*>(panel("hintCard"))) card->open();
}

void HelpMenu::helpClsFunc() {
  if (PlayScreenHost* screens = flow()) {
    screens->Pause = false;
    screens->gameDisable = false;
  }
  // The volume and instructions buttons stay wired; wiring them again later changes nothing.
  unwire("clsBtn", &HelpMenu::helpClsFunc);
  unwire("mgame", &HelpMenu::mgamesfun);
  unwire("wthrwMc", &HelpMenu::wthrwfun);
  helpDisFun();
  sendHelpPanelsHome();
  if (PlayScreen* s = screen()) s->resumeInput();
}

void HelpMenu::sendHelpPanelsHome() {
  // A panel still sliding in when its menu closes would stay over a running game.
  if (auto* card = dynamic_cast<HintCard*>(panel("hintCard")); card && card->visible()) card->closeFun();
  for (const HelpPanelRow& row : kHelpPanels) {
    DisplayObject* p = panel(row.name);
    // A panel at rest is left alone, so "remove" is not sent to a list that is not open. A catMc
    // caught at y 300 differs from 600 and is put back at once.
    if (!p || p->y() == row.rest) continue;
    if (std::string_view(row.name) == "moreMc") lk::callExposed(p, "remove");
    placePanel(row.name, row.rest);
  }
}

// The overlay and the card count by visibility, the sliding panels by position: instMc at -200,
// halfway in, already covers the game.
bool HelpMenu::helpPanelUp() const {
  if (visible()) return true;
  for (const char* overlay : {"wthrough1", "hintCard"})
    if (DisplayObject* o = panel(overlay); o && o->visible()) return true;
  for (const HelpPanelRow& row : kHelpPanels)
    if (DisplayObject* p = panel(row.name); p && p->y() != row.rest) return true;
  return false;
}

void HelpMenu::helpDisFun() {
  setVisible(false);
}

void HelpMenu::musicFunc() {
  if (PlayScreenHost* screens = flow()) screens->muteFun();
}

// The close button is wired by the callback at the end of the slide, so on the first opening a tap
// during the slide does nothing.
void HelpMenu::instFunc() {
  if (DisplayObject* p = panel("instMc"))
    runtime()->tweens().to(p, 0.2, lk::TweenTo{.y = 0}, lk::Easing::Default, 0, [this] { inscloseFunc(); });
}

void HelpMenu::inscloseFunc() {
  wirePanel("instMc.clsBtn", &HelpMenu::instMcClsFunc);
}

void HelpMenu::instMcClsFunc() {
  if (DisplayObject* p = panel("instMc")) runtime()->tweens().to(p, 0.2, lk::TweenTo{.y = -470});
}

void HelpMenu::mgamesfun() {
  if (DisplayObject* p = panel("catMc")) runtime()->tweens().to(p, 0.1, lk::TweenTo{.y = 0});
}

void HelpMenu::clickFunc(lk::Event& tap) {
  PlayScreen* s = screen();
  if (!tap.handledBy || !s) return;
  // The list reads the category chosen from the play screen.
  const std::string& button = tap.handledBy->name();
  // Must be set before "Main" is called below. The two leading letters are cut off: "it3" gives
  // "3", and a name of two characters or fewer gives an empty string.
  s->str = button.size() > 2 ? button.substr(2) : std::string();
  lk::callExposed(panel("moreMc"), "Main");
  placePanel("catMc", 600);
  placePanel("moreMc", 0);
}

// Back from the list to the categories, placed without a slide so that one stands where the other
// leaves.
void HelpMenu::closeFunc() {
  lk::callExposed(panel("moreMc"), "remove");
  placePanel("catMc", 0);
  placePanel("moreMc", -600);
}

void HelpMenu::catcloseFunc() {
  placePanel("catMc", 600);
}

void HelpMenu::placePanel(const char* name, double y) {
  if (DisplayObject* p = panel(name)) {
    runtime()->tweens().killTweensOf(p);  // a slide still under way would carry it back
    p->setY(y);
  }
}

// Also called by HintCard::showMeFun. It takes the menu down as helpClsFunc does, but leaves
// Pause, gameDisable and the held input as they are, since the overlay now covers the game;
// wthrwClsFunc releases them.
void HelpMenu::wthrwfun() {
  PlayScreenHost* screens = flow();
  DisplayObject* overlay = panel("wthrough1");
  if (overlay) {
    overlay->setVisible(true);
    // Stays hidden while walkLoaded is false, and also when there is no flow object to ask.
    if (DisplayObject* close = overlay->child("wclsBtn")) close->setVisible(screens && screens->walkLoaded);
  }
  if (screens) screens->walkthroughShown(true);
  unwire("clsBtn", &HelpMenu::helpClsFunc);
  unwire("mgame", &HelpMenu::mgamesfun);
  unwire("wthrwMc", &HelpMenu::wthrwfun);
  helpDisFun();
  sendHelpPanelsHome();
  wirePanel("wthrough1.wclsBtn", &HelpMenu::wthrwClsFunc);
}

void HelpMenu::wthrwClsFunc() {
  PlayScreenHost* screens = flow();
  if (screens) screens->walkthroughShown(false);
  if (screens) screens->Pause = false;
  DisplayObject* overlay = panel("wthrough1");
  lk::callExposed(overlay, "delVideoFun");
  if (screens) screens->gameDisable = false;
  // Wired by wthrwfun at each showing, so it is taken off at each close.
  unwirePanel("wthrough1.wclsBtn", &HelpMenu::wthrwClsFunc);
  if (overlay) overlay->setVisible(false);
  if (PlayScreen* s = screen()) s->resumeInput();
}
