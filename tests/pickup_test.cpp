// The pick-up sequence, on a small holder clip with a stand-in play screen and inventory bar.
#include <gtest/gtest.h>

#include <ostream>

#include "app/GameClasses.h"
#include "state/MyVar.h"
#include "asset_library.h"
#include "backends.h"
#include "runtime.h"
#include "scene/PickupSequence.h"
#include "tests/game_house.h"

namespace {

const char* kLibrary = R"(
clip thing
frames 2
child rect _ w=40 h=40 fill=#ff0000
child rect _ frames=2 w=40 h=40 fill=#00ff00

clip holder
child clip item src=thing x=100 y=120
child clip other src=thing x=300 y=120
)";

struct PickupFixture : ::testing::Test {
  lk::ClassRegistry classes;
  std::unique_ptr<lk::AssetLibrary> assets;
  lk::RecordingSound sound{nullptr};
  std::unique_ptr<lk::Runtime> rt;
  lk::Clip* holder = nullptr;
  lk::Clip* picture = nullptr;
  std::shared_ptr<lk::Group> icon = std::make_shared<lk::Group>();
  bool locked = false;
  std::vector<std::string> sounds;
  std::vector<lk::DisplayObject*> barAdds;

  void SetUp() override {
    assets = std::make_unique<lk::AssetLibrary>(classes, kLibrary, "test.clip");
    rt = std::make_unique<lk::Runtime>(*assets, sound);
    lk::installBackends(*rt);
    holder = rt->start("holder");
    picture = holder->childAs<lk::Clip>("item");
    picture->stop();
    icon->setVisible(false);
  }
  PlayScreenAccess screen() {
    PlayScreenAccess s;
    s.disableInput = [this] { locked = true; };
    s.enableInput = [this] { locked = false; };
    s.playSound = [this](const std::string& name) { sounds.push_back(name); };
    s.barIcon = [this](const std::string& name) -> lk::DisplayObject* {
      return name == iconName ? icon.get() : nullptr;
    };
    s.addToBar = [this](lk::DisplayObject* added) { barAdds.push_back(added); };
    return s;
  }
  // The picture is renamed to the item key, as a holder names it.
  void arm(const char* key) {
    const ItemRow* row = gameHouse().item(key);
    ASSERT_NE(row, nullptr) << key;
    iconName = row->icon;
    picture->setName(key);
    armPickup(*holder, *picture, *row, screen());
  }
  void tapPicture() {
    lk::Point p = picture->stageBounds().centre();
    rt->pointerDown(p.x, p.y);
    rt->pointerUp(p.x, p.y);
  }
  void wait(double ms) { rt->advance(ms); }
  std::string iconName;
};

TEST(ItemTableTest, HoldsEveryItemOnceWithItsIconAndFlag) {
  const House& house = gameHouse();
  MyVar state;
  EXPECT_EQ(house.items.size(), 30u);
  EXPECT_EQ(house.icons.size(), 31u);
  for (const ItemRow& row : house.items) {
    EXPECT_EQ(house.item(row.key), &row);
    EXPECT_EQ(row.taken, row.key + "_Taken");
    EXPECT_NE(state.flag(row.taken), nullptr) << row.key;
    std::string icon = row.key;
    icon[0] = static_cast<char>(std::toupper(icon[0]));
    EXPECT_EQ(row.icon, icon);
    EXPECT_TRUE(house.hasIcon(row.icon)) << row.key;
  }
  EXPECT_EQ(house.item("book1"), nullptr);  // the open book is an icon, not an item
  EXPECT_TRUE(house.hasIcon("Book1"));
}

TEST(ItemDefinitionsTest, EveryPickupAndMirrorNamesItsItemByItsChild) {
  lk::ClassRegistry classes;
  registerGameClasses(classes);
  lk::AssetLibrary assets(GAME_ASSETS, classes);
  int pickups = 0, mirrors = 0;
  for (const std::string& name : assets.definitionNames()) {
    const lk::ClipDefinition* def = assets.definition(name);
    if (def->className != "ItemPickup" && def->className != "ItemMirror") continue;
    ASSERT_EQ(def->children.size(), 1u) << name;
    const std::string& key = def->children[0].name;
    const bool pickup = def->className == "ItemPickup";
    EXPECT_EQ(name, (pickup ? "Pickup_" : "Mirror_") + key);
    EXPECT_NE(gameHouse().item(key), nullptr) << name;
    EXPECT_EQ(def->children[0].source, (pickup ? "Item_" : "item_") + key) << name;
    // A picture takes no taps of its own: a pick-up's item must be a clip.
    EXPECT_EQ(def->children[0].kind, pickup ? lk::ChildKind::Clip : lk::ChildKind::Picture) << name;
    ++(pickup ? pickups : mirrors);
  }
  EXPECT_EQ(pickups, 9);
  EXPECT_EQ(mirrors, 25);
}

struct GrowCase {
  const char* key;
  double scale;
  double y;  // the target y; 120 is the picture's own
};

// Named in test names by what it holds, not by its bytes.
void PrintTo(const GrowCase& c, std::ostream* os) {
  *os << c.key;
}

class GrowTest : public PickupFixture, public ::testing::WithParamInterface<GrowCase> {};

TEST_P(GrowTest, TheTapRunsTheWholeSequenceOnce) {
  const GrowCase& c = GetParam();
  arm(c.key);
  arm(c.key);  // arming again adds no second listener
  const ItemRow& row = *gameHouse().item(c.key);
  EXPECT_FALSE(myVar(*rt).isSet(row.taken));
  tapPicture();
  EXPECT_TRUE(myVar(*rt).isSet(row.taken));  // at once, before any tween
  EXPECT_TRUE(locked);
  EXPECT_EQ(sounds, std::vector<std::string>{"collect"});
  ASSERT_TRUE(picture->glow().has_value());
  EXPECT_EQ(picture->glow()->color.rgb, 0xFFFFFFu);
  EXPECT_DOUBLE_EQ(picture->glow()->blurX, 7);
  EXPECT_DOUBLE_EQ(picture->glow()->strength, 5);
  EXPECT_EQ(holder->childIndex(picture), holder->childCount() - 1);  // raised above its siblings

  wait(300);
  EXPECT_DOUBLE_EQ(picture->scaleX(), c.scale);
  EXPECT_DOUBLE_EQ(picture->scaleY(), c.scale);
  EXPECT_DOUBLE_EQ(picture->y(), c.y);
  EXPECT_DOUBLE_EQ(picture->x(), 100);
  EXPECT_DOUBLE_EQ(picture->alpha(), 1);
  wait(480);  // pause and most of the fade: still locked, icon not yet shown
  EXPECT_TRUE(locked);
  EXPECT_TRUE(picture->visible());
  EXPECT_FALSE(icon->visible());
  EXPECT_TRUE(barAdds.empty());
  wait(40);
  EXPECT_FALSE(locked);
  EXPECT_FALSE(picture->visible());
  EXPECT_TRUE(icon->visible());
  EXPECT_EQ(barAdds, std::vector<lk::DisplayObject*>{icon.get()});

  tapPicture();  // a hidden picture takes no taps
  wait(1000);
  EXPECT_EQ(sounds.size(), 1u);
  EXPECT_EQ(barAdds.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Items, GrowTest,
                         ::testing::Values(GrowCase{"stick", 1, 120}, GrowCase{"photo", 1.5, 120},
                                           GrowCase{"pin", 2, 120}, GrowCase{"paper1", 3, 3},
                                           GrowCase{"icon3", 2, 10}, GrowCase{"star", 4, 120},
                                           GrowCase{"leaf4", 5, 50}),
                         [](const auto& info) { return std::string(info.param.key); });

TEST_F(PickupFixture, AnItemAlreadyTakenIsHiddenAndIgnoresTaps) {
  myVar(*rt).knife_Taken = true;
  arm("knife");
  EXPECT_FALSE(picture->visible());
  picture->setVisible(true);  // even where a finger can reach it, nothing listens
  tapPicture();
  wait(1000);
  EXPECT_TRUE(sounds.empty());
  EXPECT_FALSE(locked);
}

TEST_F(PickupFixture, LeafOneTurnsToItsSecondFrameBeforeGrowing) {
  arm("leaf1");
  EXPECT_EQ(picture->shownFrame(), 1);
  tapPicture();
  EXPECT_EQ(picture->shownFrame(), 2);
  EXPECT_FALSE(picture->isPlaying());
}

// The game's own drawer and leaf: the leaf's frames are states, so it lies still on frame 1 while the
// drawer opens and waits, and shows frame 2 only once it is tapped.
TEST(LeafOneInItsDrawerTest, RestsOnFrameOneUntilTappedThenShowsFrameTwo) {
  lk::ClassRegistry classes;
  registerGameClasses(classes);
  lk::AssetLibrary assets(GAME_ASSETS, classes);
  lk::RecordingSound sound{nullptr};
  lk::Runtime rt(assets, sound);
  lk::installBackends(rt);
  rt.provide(std::make_shared<House>(House::load(assets)));
  lk::Clip* drawer = rt.start("Door6");
  ASSERT_NE(drawer, nullptr);
  drawer->playFrom("a2");
  lk::Clip* leaf = drawer->childAs<lk::Clip>("leaf1");
  ASSERT_NE(leaf, nullptr);
  ASSERT_EQ(leaf->frameCount(), 2);
  for (int step = 0; step < 40; ++step) {  // the opening, then a long wait at the open still
    EXPECT_EQ(leaf->shownFrame(), 1) << "step " << step;
    rt.advance(25);
  }
  ASSERT_EQ(drawer->shownLabel(), "a3");
  lk::Point p = leaf->stageBounds().centre();
  rt.pointerDown(p.x, p.y);
  rt.pointerUp(p.x, p.y);
  EXPECT_TRUE(myVar(rt).leaf1_Taken);
  EXPECT_EQ(leaf->shownFrame(), 2);
  rt.advance(200);  // still turned while it grows
  EXPECT_EQ(leaf->shownFrame(), 2);
}

TEST_F(PickupFixture, InputStaysLockedForTheWholePointEightSeconds) {
  arm("pin");
  tapPicture();
  EXPECT_TRUE(locked);
  wait(799);
  EXPECT_TRUE(locked);
  wait(2);
  EXPECT_FALSE(locked);
}

}  // namespace
