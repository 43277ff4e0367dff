// The play screen on the real artwork, headless: hotspot gates set straight in the record, the clock's
// texts at the minute and hundred-minute marks, the close buttons of the item close-ups, the walkthrough
// overlay and the effects volume.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "app/AppRoot.h"
#include "app/GameClasses.h"
#include "state/MyVar.h"
#include "app/ScreenFlow.h"
#include "state/Settings.h"
#include "headless_host.h"
#include "play/HelpMenu.h"
#include "play/InventoryBar.h"
#include "play/PlayScreen.h"
#include "scene/Door.h"
#include "state/House.h"

namespace {

class PlayScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registerGameClasses(classes_);
    assets_ = std::make_unique<lk::AssetLibrary>(GAME_ASSETS, classes_);
    host_ = std::make_unique<lk::HeadlessHost>(*assets_);
    rt().provide(std::make_shared<Settings>());
    root_ = dynamic_cast<AppRoot*>(rt().start("AppRoot"));
    ASSERT_NE(root_, nullptr);
    flow().skipFunc();
    ASSERT_NE(screen(), nullptr);
  }
  lk::Runtime& rt() { return host_->runtime(); }
  MyVar& state() { return myVar(rt()); }
  ScreenFlow& flow() { return *root_->childAs<ScreenFlow>("gameAll"); }
  PlayScreen* screen() { return flow().childAs<PlayScreen>("games"); }
  InventoryBar& bar() { return *screen()->childAs<InventoryBar>("speedControl"); }
  std::string view() { return screen()->shownLabel(); }
  std::string clockText() { return screen()->childAs<lk::TextBox>("times")->text(); }
  void tap(lk::DisplayObject* o) {
    ASSERT_NE(o, nullptr);
    lk::Point p = o->stageBounds().centre();
    rt().pointerDown(p.x, p.y);
    rt().pointerUp(p.x, p.y);
  }
  // Puts an icon into the bar as a pick-up would.
  lk::DisplayObject* pickUp(const char* icon) {
    lk::DisplayObject* o = bar().child(icon);
    o->setVisible(true);
    screen()->andInvFunc(o);
    return o;
  }

  lk::ClassRegistry classes_;
  std::unique_ptr<lk::AssetLibrary> assets_;
  std::unique_ptr<lk::HeadlessHost> host_;
  AppRoot* root_ = nullptr;
};

// A still play screen keeps nothing awake but its clock: the host may sleep until the next second.
TEST_F(PlayScreenTest, AStillPlayScreenSleepsUntilItsClocksNextSecond) {
  host_->advance(2500);
  EXPECT_FALSE(rt().needsTicks());
  auto due = rt().msUntilDue(0);
  ASSERT_TRUE(due.has_value());
  EXPECT_GT(*due, 1000.0 / lk::kFrameRate);
  EXPECT_LE(*due, 1000);
  rt().clearDirty();
  host_->advance(*due - 1);
  EXPECT_FALSE(rt().dirty());  // nothing changed before the clock's tick
}

TEST_F(PlayScreenTest, EachHotspotOpensItsCloseUpUntilItsGateFlagIsSet) {
  const House& rows = house(rt());
  ASSERT_FALSE(rows.hotspots.empty());
  for (const HotspotRow& spot : rows.hotspots) {
    if (spot.gate.empty()) continue;  // the hall door's, below
    SCOPED_TRACE(spot.name);
    bool* flag = state().flag(spot.gate);
    ASSERT_NE(flag, nullptr);
    *flag = true;
    screen()->showFrame(spot.room);
    for (int i = 0; i < 3; ++i) tap(screen()->child(spot.name));
    EXPECT_EQ(view(), spot.room);
    *flag = false;
    tap(screen()->child(spot.name));
    EXPECT_EQ(view(), spot.target);
  }
}

TEST_F(PlayScreenTest, TheDownArrowLeadsEveryCloseUpBackToItsRoom) {
  int closeUps = 0;
  for (const ViewRow& row : house(rt()).views) {
    SCOPED_TRACE(row.label);
    screen()->showFrame(row.label);
    if (row.kind == ViewKind::Room) continue;
    EXPECT_FALSE(screen()->child("leftbtn")->visible());
    EXPECT_FALSE(screen()->child("rightbtn")->visible());
    // The item close-ups and the one left by its close button have no way down.
    EXPECT_EQ(screen()->child("downbtn")->visible(), row.kind == ViewKind::CloseUp);
    if (row.kind != ViewKind::CloseUp) continue;
    ++closeUps;
    tap(screen()->child("downbtn"));
    EXPECT_EQ(view(), row.back);
  }
  EXPECT_GT(closeUps, 0);
}

TEST_F(PlayScreenTest, TheHallDoorHotspotHasNoGate) {
  for (std::string_view name : MyVar::flagNames())
    if (name != "IsClick") *state().flag(name) = true;
  tap(screen()->child("m7"));
  EXPECT_EQ(view(), "f43");
}

TEST_F(PlayScreenTest, SwipesAreIgnoredWhileAnItemIsDragged) {
  auto swipeLeft = [this] {
    rt().pointerDown(600, 20);
    rt().pointerMove(300, 20);
    rt().pointerUp(300, 20);
  };
  state().IsClick = true;
  swipeLeft();
  EXPECT_EQ(view(), "main");
  state().IsClick = false;
  swipeLeft();
  EXPECT_EQ(view(), "f1");
}

TEST_F(PlayScreenTest, ASwipeFarOutsideTheStageMeasuresLikeAnyOther) {
  // Where a touch began is kept in stage pixels as they came, not in an integer that a touch at three
  // billion pixels would wrap to the far left.
  struct Swipe {
    double fromX, toX, y;
    const char* view;
  };
  const Swipe swipes[] = {
      {600, 300, 20, "f1"},                  // leftwards: on to the next room
      {3e9, 3e9 - 300, 20, "f1"},            // the same swipe, far off to the right
      {-3e9 + 300, -3e9, 20, "f1"},          // and far off to the left
      {3e9, 3e9 + 300, 20, "main"},          // rightwards: the hall has no room to its left
      {600, 300, 3e9, "f1"},                 // far below
  };
  for (const Swipe& s : swipes) {
    SCOPED_TRACE(s.fromX);
    screen()->showFrame("main");
    rt().pointerDown(s.fromX, s.y);
    rt().pointerMove(s.toX, s.y);
    rt().pointerUp(s.toX, s.y);
    EXPECT_EQ(view(), s.view);
  }
}

TEST_F(PlayScreenTest, TheClockShowsMinutesAndSecondsWithoutAnUpperBound) {
  struct Case {
    int counted;
    const char* text;
  };
  for (const Case& c : {Case{1, "00:01"}, Case{59, "00:59"}, Case{60, "01:00"}, Case{75, "01:15"},
                        Case{5999, "99:59"}, Case{6000, "100:00"}, Case{6061, "101:01"}}) {
    state().gcount = c.counted - 1;
    screen()->gtimefun();
    EXPECT_EQ(clockText(), c.text);
    EXPECT_EQ(state().gcount, c.counted);
  }
}

TEST_F(PlayScreenTest, TheClockTicksEverySecondAndLosesTheSecondsOfAPause) {
  host_->advance(3000);
  EXPECT_EQ(clockText(), "00:03");
  flow().Pause = true;
  host_->advance(2000);
  EXPECT_EQ(clockText(), "00:03");
  flow().Pause = false;
  host_->advance(1000);
  EXPECT_EQ(clockText(), "00:04");
  EXPECT_EQ(state().gcount, 4);
}

TEST_F(PlayScreenTest, ClosingAnItemCloseUpReturnsTheIconUnlessItsContentIsUsedUp) {
  lk::DisplayObject* photo = pickUp("Photo");
  lk::DisplayObject* ballon = pickUp("Ballon");
  state().cframe = screen()->frameOf("f2");

  // The photo still holds its paper: the icon comes back.
  screen()->showFrame("f5");
  photo->setVisible(false);
  tap(screen()->child("closebtn"));
  EXPECT_EQ(view(), "f2");
  EXPECT_TRUE(photo->visible());
  EXPECT_EQ(bar().iconNamesLeftToRight(), (std::vector<std::string>{"Photo", "Ballon"}));

  // The balloon's leaf was taken: the icon leaves the bar.
  state().leaf4_Taken = true;
  screen()->showFrame("f21");
  tap(screen()->child("closebtn"));
  EXPECT_EQ(view(), "f2");
  EXPECT_FALSE(ballon->visible());
  EXPECT_EQ(bar().iconNamesLeftToRight(), (std::vector<std::string>{"Photo"}));
}

TEST_F(PlayScreenTest, TheGreenBoxLeavesTheBarOnlyOnce) {
  lk::DisplayObject* green = pickUp("Green");
  state().diomand_Taken = true;
  state().cframe = screen()->frameOf("main");
  screen()->showFrame("f39");
  tap(screen()->child("closebtn"));
  EXPECT_FALSE(green->visible());
  EXPECT_TRUE(state().ee);
  EXPECT_TRUE(bar().iconNamesLeftToRight().empty());

  // Put back by some later step: the guard keeps a second closing from taking it out.
  green->setVisible(true);
  screen()->andInvFunc(green);
  screen()->showFrame("f39");
  tap(screen()->child("closebtn"));
  EXPECT_FALSE(green->visible());
  EXPECT_EQ(bar().iconNamesLeftToRight(), (std::vector<std::string>{"Green"}));
}

TEST_F(PlayScreenTest, TheOpenBookTakesTheClosedBooksPlaceOnce) {
  lk::DisplayObject* book = pickUp("Book");
  lk::DisplayObject* open = bar().child("Book1");
  state().cframe = screen()->frameOf("f1");
  screen()->showFrame("f29");
  tap(screen()->child("closebtn"));
  EXPECT_TRUE(book->visible());
  EXPECT_FALSE(open->visible());

  state().bookopen = true;
  for (int i = 0; i < 2; ++i) {
    screen()->showFrame("f29");
    tap(screen()->child("closebtn"));
    EXPECT_EQ(view(), "f1");
    EXPECT_FALSE(book->visible());
    EXPECT_TRUE(open->visible());
    EXPECT_EQ(bar().iconNamesLeftToRight(), (std::vector<std::string>{"Book1"}));
  }
}

TEST_F(PlayScreenTest, TheBoxIconShowsTheLeavesPlacedInIt) {
  auto* box = dynamic_cast<lk::Clip*>(pickUp("Box1"));
  state().leaf2_hit = true;
  state().leaf5_hit = true;
  screen()->visfun1();
  EXPECT_EQ(box->shownFrame(), 1);
  const bool shown[] = {false, true, false, false, true};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(box->child("d" + std::to_string(i + 1))->visible(), shown[i]) << i;
  state().leaf_hit = true;
  screen()->visfun1();
  EXPECT_EQ(box->shownFrame(), 2);
}

TEST_F(PlayScreenTest, TheWalkthroughClosesByItsButtonOnceThePlayerIsReady) {
  flow().walkLoaded = true;
  screen()->helpFunc();
  tap(screen()->child("HelpMc")->child("wthrwMc"));
  lk::DisplayObject* overlay = screen()->child("wthrough1");
  EXPECT_TRUE(overlay->visible());
  EXPECT_TRUE(overlay->child("wclsBtn")->visible());
  EXPECT_TRUE(root_->wthrw);
  EXPECT_FALSE(flow().musicPlaying());

  tap(overlay->child("wclsBtn"));
  EXPECT_FALSE(overlay->visible());
  EXPECT_FALSE(root_->wthrw);
  EXPECT_FALSE(flow().Pause);
  EXPECT_FALSE(flow().gameDisable);
  EXPECT_TRUE(flow().musicPlaying());
  EXPECT_FALSE(screen()->child("HelpMc")->visible());
}

// A drop that no rule takes glides back to its slot (it does not jump), in silence: failed tries make no
// sound. A used drop, or a press that never left the slot, does not glide; nothing changes state.
struct DropTry {
  const char* name;
  const char* view;
  bool moves;  // the finger leaves the slot
  bool used;   // the drop rule takes it
};

void PrintTo(const DropTry& c, std::ostream* os) { *os << c.name; }

class MissedDropTest : public PlayScreenTest, public ::testing::WithParamInterface<DropTry> {};

TEST_P(MissedDropTest, AMissedDropGlidesHomeSilently) {
  const DropTry& c = GetParam();
  {
    screen()->showFrame(c.view);
    lk::DisplayObject* icon = pickUp("Paper3");
    const lk::Point slot{icon->x(), icon->y()};
    const lk::Point from = icon->stageBounds().centre();
    lk::Point to = from;
    if (c.moves) to = c.used ? screen()->descendant("door.hit")->stageBounds().centre() : lk::Point{400, 150};
    const size_t before = host_->sound().starts().size();
    rt().pointerDown(from.x, from.y);
    rt().pointerMove((from.x + to.x) / 2, (from.y + to.y) / 2);
    rt().pointerMove(to.x, to.y);
    rt().pointerUp(to.x, to.y);
    rt().advance(60);  // the drag has ended; a glide is under way
    std::vector<std::string> sounds;
    for (size_t k = before; k < host_->sound().starts().size(); ++k) sounds.push_back(host_->sound().starts()[k].name);
    if (!c.used) EXPECT_TRUE(sounds.empty()) << c.name << ": " << (sounds.empty() ? "" : sounds.front());
    EXPECT_FALSE(state().IsClick) << c.name;
    if (c.used) {
      EXPECT_TRUE(state().paper3_hit) << c.name;
      return;
    }
    if (c.moves) {
      const lk::Point mid{icon->x(), icon->y()};
      EXPECT_NE(mid.x, slot.x) << c.name << ": still on its way";
      EXPECT_LT(std::hypot(mid.x - slot.x, mid.y - slot.y), std::hypot(icon->parent()->fromStage(to).x - slot.x,
                                                                           icon->parent()->fromStage(to).y - slot.y))
          << c.name;
    }
    rt().advance(400);
    EXPECT_EQ(icon->x(), slot.x) << c.name;
    EXPECT_EQ(icon->y(), slot.y) << c.name;
    EXPECT_EQ(bar().iconNamesLeftToRight(), std::vector<std::string>{"Paper3"}) << c.name;
    EXPECT_FALSE(state().paper3_hit) << c.name;
    EXPECT_FALSE(icon->stageBounds().isEmpty()) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Tries, MissedDropTest,
                         ::testing::Values(DropTry{"missed", "main", true, false}, DropTry{"used", "f13", true, true},
                                           DropTry{"pressed_in_place", "main", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayScreenTest, EffectsPlayAtTheEffectsVolumeEachOnItsOwn) {
  flow().svol = 0.25;
  size_t before = host_->sound().starts().size();
  screen()->playSound("collect");
  screen()->playSound("collect");
  const auto& starts = host_->sound().starts();
  ASSERT_EQ(starts.size(), before + 2);
  EXPECT_EQ(starts.back().name, "collect");
  EXPECT_DOUBLE_EQ(starts.back().volume, 0.25);
  EXPECT_EQ(starts.back().loops, 1);
}

TEST_F(PlayScreenTest, TheEffectsSliderReachesTheLatestEffectWhileItSounds) {
  flow().svol = 0.25;
  screen()->playSound("collect");
  screen()->playSound("door");
  flow().svol = 0.75;
  flow().applyEffectsVolume();
  auto playing = host_->sound().playingNow();
  auto has = [&playing](const char* name, double volume) {
    return std::count(playing.begin(), playing.end(), std::pair<std::string, double>{name, volume}) == 1;
  };
  EXPECT_TRUE(has("collect", 0.25));
  EXPECT_TRUE(has("door", 0.75));
}

TEST_F(PlayScreenTest, TheEscapeLeadsToTheCongratulationsAndTheClockCountsNoMore) {
  host_->advance(2000);
  screen()->callCong();
  EXPECT_EQ(flow().shownLabel(), "cong");
  EXPECT_EQ(screen(), nullptr);
  host_->advance(3000);
  EXPECT_EQ(state().gcount, 2);
}

struct BackCase {
  const char* name;
  void (*setUp)(PlayScreen& screen, ScreenFlow& flow);
  bool consumed;
  bool dialogAfter;  // the exit dialog shows afterwards; otherwise the game runs uncovered
};

TEST_F(PlayScreenTest, TheBackKeyIsConsumedWhereverTheGameAnswersIt) {
  const BackCase cases[] = {
      {"the game", [](PlayScreen&, ScreenFlow&) {}, true, true},
      {"the help menu", [](PlayScreen& s, ScreenFlow&) { s.helpFunc(); }, true, true},
      {"the volume panel", [](PlayScreen& s, ScreenFlow&) { s.helpFunc(); s.helpMenu()->musicFunc(); }, true, true},
      {"the walkthrough", [](PlayScreen& s, ScreenFlow&) { s.helpFunc(); s.helpMenu()->wthrwfun(); }, true, false},
      {"an open exit dialog", [](PlayScreen&, ScreenFlow& f) { f.backButOpt = 1; f.gamepfun(); }, false, true},
  };
  for (const BackCase& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();  // a fresh game for each case
    c.setUp(*screen(), flow());
    bool consumed = rt().app().deliverKey(lk::EventType::BackKey);
    EXPECT_EQ(consumed, c.consumed);
    EXPECT_EQ(rt().app().exitCode().has_value(), !c.consumed);
    if (c.dialogAfter) {
      EXPECT_TRUE(flow().child("exitBg")->visible());
    } else {
      EXPECT_FALSE(flow().child("exitBg")->visible());
      EXPECT_FALSE(screen()->child("wthrough1")->visible());
      EXPECT_FALSE(flow().Pause);
    }
  }
}

}  // namespace
