// The inventory bar: the row's arithmetic, the scroll arrows, the slot window and the item close-ups.
#include <gtest/gtest.h>

#include <ostream>

#include <sstream>

#include "app/GameClasses.h"
#include "state/MyVar.h"
#include "asset_library.h"
#include "headless_host.h"
#include "play/InventoryBar.h"
#include "tests/game_house.h"

namespace {

// A stand-in play screen: a few view labels, the arrows, the bar's place and the bar with every icon as
// a 64 x 64 square centred on its x like the game's icons.
std::string screenClips() {
  std::ostringstream s;
  s << "clip Screen\nframes 8\nlabel 2 main\nlabel 3 f13\nlabel 4 f5\nlabel 5 f21\nlabel 6 f24\n"
       "label 7 f29\nlabel 8 f39\n"
       "child clip refInvMc src=Place x=150 y=400 visible=false\n"
       "child clip speedControl src=InventoryBar\n"
       "child clip Larrow src=Arrow x=150 y=410\n"
       "child clip Rarrow src=Arrow x=600 y=410\n"
       "clip Place\nchild rect _ w=650 h=80\n"
       "clip Arrow\nchild rect _ w=48 h=60 fill=#d9a441\n"
       "clip Square\nchild rect _ x=-32 y=-22 w=64 h=64 fill=#336699\n"
       "clip InventoryBar\nclass InventoryBar\nchild rect invBg x=-150 w=800 h=80 fill=#8a5a32\n";
  for (const std::string& icon : gameHouse().icons)
    s << "child clip " << icon << " src=Square x=100 y=30 visible=false\n";
  s << "child clip helpBut src=Arrow x=566 y=6\n";
  return s.str();
}

struct Bar {
  lk::ClassRegistry classes;
  std::unique_ptr<lk::AssetLibrary> assets;
  std::unique_ptr<lk::HeadlessHost> host;
  lk::Clip* screen = nullptr;
  InventoryBar* bar = nullptr;

  Bar() {
    classes.add<InventoryBar>("InventoryBar");
    assets = std::make_unique<lk::AssetLibrary>(classes, screenClips(), "screen.clip");
    host = std::make_unique<lk::HeadlessHost>(*assets);
    // The game's icons and close-ups, in a bar of squares.
    host->runtime().provide(std::make_shared<House>(gameHouse()));
    screen = host->runtime().start("Screen");
    screen->showFrame("main");
    bar = screen->childAs<InventoryBar>("speedControl");
    bar->prepareIcons();
    bar->setUp();
  }
  MyVar& state() { return myVar(host->runtime()); }
  // The k-th icon of the bar's order, from 1.
  lk::DisplayObject* icon(int k) { return bar->icon(gameHouse().icons[k - 1]); }
  // Picks up the first n icons of the list, the way a pick-up does.
  void pickUp(int n) {
    for (int k = 1; k <= n; ++k) {
      icon(k)->setVisible(true);
      bar->andInvFunc(icon(k));
    }
  }
  std::vector<double> xs() const {
    std::vector<double> out;
    for (size_t k = 1; k < bar->andInvArray.size(); ++k) out.push_back(bar->andInvArray[k]->x());
    return out;
  }
  double alpha(const char* arrow) const { return screen->child(arrow)->alpha(); }
  void ticks(int n) {
    for (int i = 0; i < n; ++i) host->advance(host->runtime().msToNextTick());
  }
  lk::Point centre(lk::DisplayObject* o) const { return o->stageBounds().centre(); }
  void press(lk::DisplayObject* o) {
    lk::Point p = centre(o);
    host->runtime().pointerDown(p.x, p.y);
  }
  void releaseAt(lk::Point p) { host->runtime().pointerUp(p.x, p.y); }
};

TEST(InventoryBarTest, StartsEmptyWithHiddenIconsAndDimArrows) {
  Bar b;
  EXPECT_EQ(b.bar->heldCount(), 0);
  EXPECT_TRUE(b.bar->iconNamesLeftToRight().empty());
  EXPECT_EQ(b.bar->values, 30);
  EXPECT_EQ(b.bar->invMoveNum, 0);
  for (int k = 1; k <= int(gameHouse().icons.size()); ++k) {
    ASSERT_NE(b.icon(k), nullptr) << gameHouse().icons[k - 1];
    EXPECT_FALSE(b.icon(k)->visible());
    EXPECT_FALSE(b.icon(k)->childrenTakeInput());
    EXPECT_EQ(b.bar->initInd(b.icon(k)), b.bar->childIndex(b.icon(k)));
  }
  EXPECT_EQ(b.bar->icon("helpBut"), nullptr);  // only icons answer to their names
  EXPECT_EQ(b.bar->x(), 150);                  // copied from refInvMc
  EXPECT_EQ(b.bar->y(), 400);
  EXPECT_EQ(b.alpha("Larrow"), 0.5);
  EXPECT_EQ(b.alpha("Rarrow"), 0.5);
}

// Removals name the icons by their place in the pick-up order (1 = first picked up); 0 is an icon that
// was never picked up.
struct RowCase {
  const char* name;
  int pickedUp;
  std::vector<int> removed;
  std::vector<double> xs;
  double arrows;
};

// Named in test names by what it holds, not by its bytes.
void PrintTo(const RowCase& c, std::ostream* os) {
  *os << c.name;
}

class RowTest : public testing::TestWithParam<RowCase> {};

TEST_P(RowTest, IconsStandOneSlotApartAndTheArrowsShowWhetherThereIsMore) {
  const RowCase& c = GetParam();
  Bar b;
  b.pickUp(c.pickedUp);
  for (int r : c.removed) {
    lk::DisplayObject* gone = b.icon(r == 0 ? 31 : r);
    gone->setVisible(false);
    b.bar->invSpliceFun(gone);
  }
  EXPECT_EQ(b.xs(), c.xs);
  for (size_t k = 1; k < b.bar->andInvArray.size(); ++k) EXPECT_EQ(b.bar->andInvArray[k]->y(), 30);
  EXPECT_EQ(b.alpha("Larrow"), c.arrows);
  EXPECT_EQ(b.alpha("Rarrow"), c.arrows);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RowTest,
    testing::Values(RowCase{"OneFillsTheFirstSlot", 1, {}, {100}, 0.5},
                    RowCase{"FourFillTheSlots", 4, {}, {100, 200, 300, 400}, 0.5},
                    RowCase{"AFifthPushesTheFirstOut", 5, {}, {0, 100, 200, 300, 400}, 1},
                    RowCase{"SixStandRightAligned", 6, {}, {-100, 0, 100, 200, 300, 400}, 1},
                    RowCase{"FiveLessOneLeftAligns", 5, {3}, {100, 200, 300, 400}, 0.5},
                    RowCase{"SixLessTheLastLeavesTheLastSlotEmpty", 6, {6}, {-100, 0, 100, 200, 300}, 1},
                    RowCase{
                        "SixLessOneInTheMiddleMovesOnlyTheLaterOnes", 6, {3}, {-100, 0, 100, 200, 300}, 1},
                    RowCase{"SixLessTheFirstMovesTheRestLeft", 6, {1}, {-100, 0, 100, 200, 300}, 1},
                    RowCase{"SevenLessTwoFromTheMiddle", 7, {2, 5}, {-200, -100, 0, 100, 200}, 1},
                    RowCase{"ThreeLessTheMiddle", 3, {2}, {100, 200}, 0.5},
                    RowCase{"LastOneRemoved", 1, {1}, {}, 0.5},
                    RowCase{"AMissingIconChangesNothingWithSix", 6, {0}, {-100, 0, 100, 200, 300, 400}, 1},
                    RowCase{"AMissingIconWithThreeStillAligns", 3, {0}, {100, 200, 300}, 0.5}),
    [](const testing::TestParamInfo<RowCase>& info) { return std::string(info.param.name); });

TEST(InventoryBarTest, TheRowKeepsTheOrderOfArrivalAndRemovalKeepsTheOthers) {
  Bar b;
  b.pickUp(5);
  b.bar->invSpliceFun(b.icon(2));
  EXPECT_EQ(b.bar->iconNamesLeftToRight(),
            (std::vector<std::string>{"Paper1", "Paper3", "Paper4", "Paper5"}));
  EXPECT_EQ(b.bar->andInvArray[0], nullptr);
}

TEST(InventoryBarTest, AMissingIconWithFewHeldRealignsAShiftedRow) {
  Bar b;
  b.pickUp(3);
  for (size_t k = 1; k < b.bar->andInvArray.size(); ++k) b.bar->andInvArray[k]->setX(-500);
  b.bar->invSpliceFun(b.icon(20));
  EXPECT_EQ(b.xs(), (std::vector<double>{100, 200, 300}));
}

TEST(InventoryBarTest, TheLeftArrowSlidesTenUnitsATickUntilTheFirstIconIsInTheFirstSlot) {
  Bar b;
  b.pickUp(6);  // -100 .. 400
  b.press(b.screen->child("Larrow"));
  EXPECT_EQ(b.bar->invMoveNum, 1);
  b.ticks(10);
  EXPECT_EQ(b.xs(), (std::vector<double>{0, 100, 200, 300, 400, 500}));
  b.ticks(10);
  EXPECT_EQ(b.xs(), (std::vector<double>{100, 200, 300, 400, 500, 600}));
  EXPECT_EQ(b.bar->invMoveNum, 0);  // stopped by itself at the end
  b.ticks(5);
  EXPECT_EQ(b.xs().front(), 100);
}

TEST(InventoryBarTest, TheRightArrowSlidesBackUntilTheLastIconIsInTheLastSlot) {
  Bar b;
  b.pickUp(6);
  b.bar->invArrangeFun();  // 100 .. 600
  b.press(b.screen->child("Rarrow"));
  EXPECT_EQ(b.bar->invMoveNum, 2);
  b.ticks(7);
  EXPECT_EQ(b.xs().back(), 530);
  b.ticks(13);
  EXPECT_EQ(b.xs(), (std::vector<double>{-100, 0, 100, 200, 300, 400}));
  EXPECT_EQ(b.bar->invMoveNum, 0);
}

// A still bar keeps nothing awake: it listens to the frame tick only while a slide runs.
TEST(InventoryBarTest, TheBarListensToTheFrameTickOnlyWhileAnArrowSlides) {
  Bar b;
  lk::Runtime& rt = b.host->runtime();
  auto listening = [&] { return rt.stage().has(lk::EventType::FrameTick, b.bar, &InventoryBar::invMoveFun); };
  b.pickUp(6);
  EXPECT_FALSE(listening());
  EXPECT_FALSE(rt.needsTicks());
  lk::DisplayObject* left = b.screen->child("Larrow");
  b.press(left);
  EXPECT_TRUE(listening());
  b.ticks(3);
  b.releaseAt(b.centre(left));
  b.ticks(10);  // the glide on to the next slot
  EXPECT_FALSE(listening());
  b.press(left);
  b.releaseAt({400, 200});  // off the arrow: the slide runs on to its end, then lets go
  b.ticks(30);
  EXPECT_EQ(b.xs().front(), 100);
  EXPECT_FALSE(listening());
  b.bar->stopScrolling();
  b.press(b.screen->child("Rarrow"));
  EXPECT_FALSE(listening());
  b.ticks(3);
  EXPECT_EQ(b.xs().front(), 100);
}

struct ArrowHold {
  const char* name;
  const char* arrow;
  bool leftAligned;  // the row's start: left-aligned (100 .. 600) or right-aligned (-100 .. 400)
  int ticksHeld;
  double firstAfter;  // where the first icon comes to rest
};

void PrintTo(const ArrowHold& c, std::ostream* os) {
  *os << c.name;
}

class ArrowReleaseTest : public testing::TestWithParam<ArrowHold> {};

// Released over its arrow, the row comes to rest on whole slots: a press shorter than one slot's slide
// moves it one slot; a longer one glides to the nearest slot (a tie goes on); the ends stop it.
TEST_P(ArrowReleaseTest, TheRowComesToRestOnWholeSlots) {
  const ArrowHold& c = GetParam();
  Bar b;
  b.pickUp(6);  // -100 .. 400
  if (c.leftAligned) b.bar->invArrangeFun();
  lk::DisplayObject* arrow = b.screen->child(c.arrow);
  b.press(arrow);
  b.ticks(c.ticksHeld);
  b.releaseAt(b.centre(arrow));
  EXPECT_EQ(b.bar->invMoveNum, 0);
  b.ticks(12);
  std::vector<double> expected;
  for (int k = 0; k < 6; ++k) expected.push_back(c.firstAfter + 100 * k);
  EXPECT_EQ(b.xs(), expected);
  EXPECT_FALSE(b.host->runtime().stage().has(lk::EventType::FrameTick, b.bar, &InventoryBar::invMoveFun));
  EXPECT_EQ(b.alpha("Larrow"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Holds, ArrowReleaseTest,
    testing::Values(ArrowHold{"tap_left", "Larrow", false, 0, 0}, ArrowHold{"short_left", "Larrow", false, 3, 0},
                    ArrowHold{"back_to_nearest", "Larrow", false, 13, 0},
                    ArrowHold{"tie_goes_on", "Larrow", false, 15, 100},
                    ArrowHold{"on_to_the_end", "Larrow", false, 17, 100},
                    ArrowHold{"tap_right", "Rarrow", true, 0, 0}, ArrowHold{"short_right", "Rarrow", true, 4, 0},
                    ArrowHold{"tap_at_the_left_end", "Larrow", true, 0, 100},
                    ArrowHold{"tap_at_the_right_end", "Rarrow", false, 0, -100}),
    [](const auto& info) { return std::string(info.param.name); });

// The glide goes at the slide's own speed, and a pick-up during it places the row at once and ends it.
TEST(InventoryBarTest, TheGlideGoesTenUnitsATickAndAPickUpEndsIt) {
  Bar b;
  b.pickUp(6);
  lk::DisplayObject* left = b.screen->child("Larrow");
  b.press(left);
  b.ticks(2);
  b.releaseAt(b.centre(left));  // -80: on to 0
  b.ticks(3);
  EXPECT_EQ(b.xs().front(), -50);
  b.icon(7)->setVisible(true);
  b.bar->andInvFunc(b.icon(7));
  b.ticks(10);
  EXPECT_EQ(b.xs(), (std::vector<double>{-200, -100, 0, 100, 200, 300, 400}));
}

TEST(InventoryBarTest, AReleaseOffTheArrowIsNotHeardAndTheSlideRunsToItsEnd) {
  Bar b;
  b.pickUp(6);
  b.press(b.screen->child("Larrow"));
  b.ticks(2);
  b.releaseAt({400, 200});
  EXPECT_EQ(b.bar->invMoveNum, 1);
  b.ticks(30);
  EXPECT_EQ(b.bar->invMoveNum, 0);
  EXPECT_EQ(b.xs().front(), 100);
}

TEST(InventoryBarTest, AnArrowAtItsEndKeepsItsStateUntilReleasedOverIt) {
  Bar b;
  b.pickUp(6);  // right-aligned: nothing more to the right
  lk::DisplayObject* right = b.screen->child("Rarrow");
  b.press(right);
  b.ticks(5);
  EXPECT_EQ(b.bar->invMoveNum, 2);
  EXPECT_EQ(b.xs().back(), 400);
  b.releaseAt(b.centre(right));
  EXPECT_EQ(b.bar->invMoveNum, 0);
}

TEST(InventoryBarTest, WithFewerThanFourIconsTheArrowsMoveNothing) {
  Bar b;
  b.pickUp(3);
  b.bar->invMoveNum = 2;
  b.ticks(5);
  EXPECT_EQ(b.xs(), (std::vector<double>{100, 200, 300}));
  b.bar->invMoveNum = 1;
  b.ticks(5);
  EXPECT_EQ(b.xs(), (std::vector<double>{100, 200, 300}));
}

TEST(InventoryBarTest, APickUpDuringASlideRealignsAndTheSlideGoesOn) {
  Bar b;
  b.pickUp(5);  // 0 .. 400
  b.press(b.screen->child("Larrow"));
  b.ticks(4);  // 40 .. 440
  b.icon(6)->setVisible(true);
  b.bar->andInvFunc(b.icon(6));
  EXPECT_EQ(b.xs(), (std::vector<double>{-100, 0, 100, 200, 300, 400}));
  b.ticks(1);
  EXPECT_EQ(b.xs().front(), -90);
}

TEST(InventoryBarTest, IconsOutsideTheSlotsCanNeitherBeSeenNorPressed) {
  Bar b;
  b.pickUp(6);  // -100 .. 400: the first two are out of sight
  lk::Runtime& rt = b.host->runtime();
  for (int k = 1; k <= 6; ++k) {
    lk::DisplayObject* icon = b.icon(k);
    bool inSlot = icon->x() >= 100 && icon->x() <= 400;
    EXPECT_EQ(icon->stageBounds().isEmpty(), !inSlot) << icon->name();
    lk::Point p = icon->toStage({0, 10});
    EXPECT_EQ(rt.objectUnder(p) == icon, inSlot) << icon->name();
  }
  // Half way through a slide, an icon shows only its part inside the slots.
  b.bar->invLeftMoves();
  b.ticks(5);  // the second icon at 50
  lk::Rect seen = b.icon(2)->stageBounds();
  EXPECT_EQ(seen.x, b.bar->x() + InventoryBar::kSlotWindow.x);
  EXPECT_EQ(seen.right(), b.bar->x() + 50 + 32);
}

TEST(InventoryBarTest, ADraggedIconIsFreeOfTheSlotWindowUntilClippedAgain) {
  Bar b;
  b.pickUp(1);
  lk::DisplayObject* icon = b.icon(1);
  b.bar->unclipIcon(icon);
  icon->setPosition(300, -200);  // over the view
  EXPECT_FALSE(icon->stageBounds().isEmpty());
  b.bar->invArrangeFun();  // a rearrangement during the drag keeps it free
  icon->setPosition(300, -200);
  EXPECT_FALSE(icon->stageBounds().isEmpty());
  b.bar->clipIcon(icon);
  EXPECT_TRUE(icon->stageBounds().isEmpty());
}

struct CloseUpCase {
  const char* icon;
  const char* from;
  const char* opens;  // nullptr: the press does nothing
};

void PrintTo(const CloseUpCase& c, std::ostream* os) {
  *os << c.icon << " from " << c.from;
}

class CloseUpTest : public testing::TestWithParam<CloseUpCase> {};

TEST_P(CloseUpTest, PressingAnItemIconOpensItsCloseUpOutsideTheItemCloseUps) {
  const CloseUpCase& c = GetParam();
  Bar b;
  b.screen->showFrame(c.from);
  int fromFrame = b.screen->shownFrame();
  lk::DisplayObject* icon = b.bar->icon(c.icon);
  icon->setVisible(true);
  b.bar->andInvFunc(icon);
  b.press(icon);
  EXPECT_EQ(b.bar->curinvMc, icon);
  if (c.opens) {
    EXPECT_EQ(b.screen->shownLabel(), c.opens);
    EXPECT_EQ(b.state().cframe, fromFrame);
    EXPECT_FALSE(icon->visible());
  } else {
    EXPECT_EQ(b.screen->shownLabel(), c.from);
    EXPECT_FALSE(b.state().cframe.has_value());
    EXPECT_TRUE(icon->visible());
  }
  EXPECT_EQ(b.bar->iconNamesLeftToRight(), std::vector<std::string>{c.icon});  // it stays in the bar
}

INSTANTIATE_TEST_SUITE_P(
    Icons, CloseUpTest,
    testing::Values(CloseUpCase{"Photo", "main", "f5"}, CloseUpCase{"Ballon", "f13", "f21"},
                    CloseUpCase{"Box1", "main", "f24"}, CloseUpCase{"Book", "f13", "f29"},
                    CloseUpCase{"Book1", "main", "f29"}, CloseUpCase{"Green", "f13", "f39"},
                    CloseUpCase{"Green", "f21", nullptr}, CloseUpCase{"Photo", "f29", nullptr},
                    CloseUpCase{"Paper1", "main", nullptr}));

TEST(InventoryBarTest, NoPressCountsWhileAnIconIsDragged) {
  Bar b;
  lk::DisplayObject* photo = b.bar->icon("Photo");
  photo->setVisible(true);
  b.bar->andInvFunc(photo);
  b.state().IsClick = true;
  b.press(photo);
  b.state().IsClick = false;
  EXPECT_EQ(b.screen->shownLabel(), "main");
  EXPECT_EQ(b.bar->curinvMc, nullptr);
  EXPECT_TRUE(photo->visible());
}

// The game's own bar, built from its clip files, with its icons ready to be placed.
class InventoryBarArtworkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registerGameClasses(classes);
    assets = std::make_unique<lk::AssetLibrary>(GAME_ASSETS, classes);
    host = std::make_unique<lk::HeadlessHost>(*assets);
    holder = host->runtime().createClip("InventoryBar");
    ASSERT_NE(holder, nullptr);
    host->runtime().stage().adopt(holder);
    bar = dynamic_cast<InventoryBar*>(holder.get());
    ASSERT_NE(bar, nullptr);
    bar->prepareIcons();
    ASSERT_FALSE(gameHouse().icons.empty());
  }
  lk::Runtime& runtime() { return host->runtime(); }
  // The centre of the slot the i-th icon (from 0) of the bar's order stands in: four slots a row.
  static double slotX(std::size_t i) { return 100.0 * (1 + i % 4); }

  lk::ClassRegistry classes;
  std::unique_ptr<lk::AssetLibrary> assets;
  std::unique_ptr<lk::HeadlessHost> host;
  std::shared_ptr<lk::DisplayObject> holder;
  InventoryBar* bar = nullptr;
};

// The game's own bar: every icon stands in the slot it is placed on.
TEST_F(InventoryBarArtworkTest, EveryIconFitsTheSlotItIsPlacedIn) {
  ASSERT_NE(bar->child("invBg"), nullptr);
  ASSERT_NE(bar->helpButton(), nullptr);
  for (std::size_t i = 0; i < gameHouse().icons.size(); ++i) {
    lk::DisplayObject* icon = bar->icon(gameHouse().icons[i]);
    ASSERT_NE(icon, nullptr) << gameHouse().icons[i];
    const double slot = slotX(i);
    icon->setVisible(true);
    icon->setPosition(slot, bar->values);
    bar->clipIcon(icon);
    lk::Rect r = icon->bounds(bar);
    EXPECT_GE(r.x, slot - 45) << icon->name();
    EXPECT_LE(r.right(), slot + 45) << icon->name();
    EXPECT_GE(r.y, 5) << icon->name();
    EXPECT_LE(r.bottom(), 75) << icon->name();
    EXPECT_GT(r.width, 40) << icon->name();  // big enough to read
  }
  // The help button lies right of the slots, where no icon can reach it.
  EXPECT_GE(bar->helpButton()->bounds(bar).x, InventoryBar::kSlotWindow.right());
  auto* box = dynamic_cast<lk::Clip*>(bar->icon("Box1"));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->frameCount(), 2);
  for (const char* mark : {"d1", "d2", "d3", "d4", "d5"}) EXPECT_NE(box->child(mark), nullptr) << mark;
}

// A finger anywhere in an icon's slot takes the icon, beside a thin stroke as on it; the gap between two
// slots takes none. Every icon of the game's bar, the ones that open a close-up too.
TEST_F(InventoryBarArtworkTest, EveryIconTakesAPressAnywhereInItsSlot) {
  for (std::size_t i = 0; i < gameHouse().icons.size(); ++i) {
    lk::DisplayObject* icon = bar->icon(gameHouse().icons[i]);
    ASSERT_NE(icon, nullptr) << gameHouse().icons[i];
    const double slot = slotX(i);
    icon->setVisible(true);
    icon->setPosition(slot, bar->values);
    bar->clipIcon(icon);
    // The slot's corners (a unit inside), the middle of each side, and its centre; then the gaps.
    for (double dx : {-44.0, 0.0, 44.0})
      for (double dy : {-24.0, 10.0, 44.0})
        EXPECT_EQ(runtime().objectUnder(bar->toStage({slot + dx, bar->values + dy})), icon)
            << icon->name() << " at " << dx << "," << dy;
    for (double dx : {-50.0, 50.0})
      EXPECT_NE(runtime().objectUnder(bar->toStage({slot + dx, bar->values})), icon) << icon->name();
    icon->setVisible(false);
  }
}

TEST(InventoryExpectationTest, TheInventoryExpectationAnswersOnlyWithAPlayScreen) {
  lk::ClassRegistry classes;
  registerGameClasses(classes);
  lk::AssetLibrary assets(GAME_ASSETS, classes);
  lk::HeadlessHost host(assets);
  lk::Clip* root = host.runtime().start("AppRoot");
  const lk::GameSetup game = gameSetup(GAME_ASSETS);
  const lk::GameScriptCommand* expectInventory = nullptr;
  for (const lk::GameScriptCommand& c : game.scriptCommands)
    if (c.verb == "expect inventory") expectInventory = &c;
  ASSERT_NE(expectInventory, nullptr);
  auto expect = [&](std::vector<std::string> words) { return expectInventory->run(host.runtime(), words); };
  EXPECT_EQ(expect({"empty"}), "the game has no inventory bar now");  // the title screen

  auto* flow = root->childAs<lk::Clip>("gameAll");
  ASSERT_NE(flow, nullptr);
  flow->showFrame("game");
  EXPECT_EQ(expect({"empty"}), "");
  auto* bar = flow->child("games")->childAs<InventoryBar>("speedControl");
  ASSERT_NE(bar, nullptr);
  for (const char* name : {"Photo", "Knife"}) {
    bar->icon(name)->setVisible(true);
    bar->andInvFunc(bar->icon(name));
  }
  EXPECT_EQ(expect({"Photo", "Knife"}), "");
  EXPECT_EQ(expect({"Knife", "Photo"}), "expected inventory \"Knife Photo\", found \"Photo Knife\"");
  EXPECT_EQ(expect({"empty"}), "expected inventory \"empty\", found \"Photo Knife\"");
}

}  // namespace
