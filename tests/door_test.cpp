// The doors: every door and copy timeline agrees with its table row, and a holder that opens its door
// the first time and restores it later gets the whole state machine, closed state included.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/GameClasses.h"
#include "state/MyVar.h"
#include "asset_library.h"
#include "runtime.h"
#include "scene/Door.h"
#include "scene/DoorMirror.h"

namespace {

std::string n(int number, const char* ending) {
  return "d" + std::to_string(number) + ending;
}

bool hasChild(const lk::ClipDefinition& def, const std::string& name, int frame) {
  for (const lk::ChildSpec& c : def.children)
    if (c.name == name && c.covers(frame)) return true;
  return false;
}

struct GameAssets : ::testing::Test {
  void SetUp() override {
    registerGameClasses(classes);
    assets = std::make_unique<lk::AssetLibrary>(GAME_ASSETS, classes);
  }
  lk::ClassRegistry classes;
  std::unique_ptr<lk::AssetLibrary> assets;
};

TEST_F(GameAssets, EveryDoorTimelineMatchesItsRow) {
  int drawn = 0;
  for (const DoorRow& row : doorTable()) {
    const lk::ClipDefinition* def = assets->definition(std::string(row.definition));
    // A lock that is its door's own clip (the letter lock) carries the door's timeline.
    if (!def && row.inside == "LetterLockDoor") def = assets->definition("LetterLockDoor");
    // The doors that stand inside a lock or puzzle are drawn with their holder.
    if (!def) {
      EXPECT_EQ(row.start, DoorStart::Holder) << row.definition;
      continue;
    }
    ++drawn;
    SCOPED_TRACE(std::string(row.definition));
    EXPECT_EQ(def->className, row.inside == "LetterLockDoor" ? "LetterLockDoor" : "Door");
    EXPECT_EQ(def->frameCount, row.a5);
    EXPECT_EQ(def->frameOf("a2"), row.a2);
    EXPECT_EQ(def->frameOf("a3"), row.a3);
    EXPECT_EQ(def->frameOf("a4"), row.a3 + 1);
    EXPECT_EQ(def->frameOf("a5"), row.a5);
    EXPECT_EQ(def->frameOf("a6"), row.a6);
    const std::string item(row.item);
    EXPECT_TRUE(hasChild(*def, item, row.a3)) << "the item lies in the open door";
    EXPECT_FALSE(hasChild(*def, item, 1)) << "nor before it opens";
    EXPECT_FALSE(hasChild(*def, item, row.a5)) << "nor behind the closed door";
    EXPECT_TRUE(hasChild(*def, n(row.number, "close"), row.a3));
    EXPECT_FALSE(hasChild(*def, n(row.number, "close"), row.a5));
    EXPECT_TRUE(hasChild(*def, n(row.number, "again"), row.a5));
    EXPECT_FALSE(hasChild(*def, n(row.number, "again"), row.a3));
    EXPECT_EQ(hasChild(*def, n(row.number, "open"), 1), row.start == DoorStart::OpenControl);
    EXPECT_LT(row.a2, row.a3);
    EXPECT_LT(row.a3 + 1, row.e2);
    EXPECT_LT(row.e2, row.a5);
  }
  EXPECT_EQ(drawn, 17);
}

TEST_F(GameAssets, EveryCopyTimelineMatchesItsRow) {
  int drawn = 0;
  for (const DoorMirrorRow& row : doorMirrorTable()) {
    const lk::ClipDefinition* def = assets->definition(std::string(row.definition));
    if (!def) {
      // A copy comes with its door.
      EXPECT_EQ(assets->definition("Door" + std::to_string(row.door)), nullptr) << row.definition;
      continue;
    }
    ++drawn;
    SCOPED_TRACE(std::string(row.definition));
    EXPECT_EQ(def->className, "DoorMirror");
    EXPECT_EQ(def->frameCount, row.a5);
    EXPECT_EQ(def->frameOf("a3"), row.a3);
    EXPECT_EQ(def->frameOf("a5"), row.a5);
  }
  EXPECT_EQ(drawn, 16);  // every door but 16 (the jigsaw's, seen in its item close-up only)
}

TEST_F(GameAssets, EveryDoorAndCopyClassHasARow) {
  for (const std::string& name : assets->definitionNames()) {
    const lk::ClipDefinition* def = assets->definition(name);
    if (def->className == "Door") EXPECT_NE(findDoorRow(name), nullptr) << name;
    if (def->className == "DoorMirror") EXPECT_NE(findDoorMirrorRow(name), nullptr) << name;
  }
}

// A stand-in for the clips that hold doors 1, 10, 11, 16 and 17: it plays its door from "a2" the first
// time and afterwards sends it to "a3".
class TestHolder : public lk::Clip {
 public:
  static void describe(lk::ClassSpec<TestHolder>& c) { c.frame(1, &TestHolder::init); }
  void init() {
    stop();
    auto* door = childAs<lk::Clip>("box");
    MyVar& record = myVar(*this);
    if (!record.door1_open) {
      record.door1_open = true;
      door->playFrom("a2");
    } else {
      door->showFrame("a3");
      door->stop();
    }
  }
};

const char* kLibrary = R"(
clip Item_paper1
child rect _ w=40 h=40 fill=#ff0000

clip Control
child rect _ w=50 h=50 fill=#00ff00

clip Door1
class Door
frames 20
label 2 a2
label 9 a3
label 10 a4
label 20 a5
child clip paper1 src=Item_paper1 frames=2-19 x=100 y=100
child clip d1close src=Control frames=2-9 x=300 y=10
child clip d1again src=Control frames=20 x=300 y=10

clip empty

clip holder
class TestHolder
child clip box src=Door1
)";

struct HolderFixture : ::testing::Test {
  void SetUp() override {
    registerGameClasses(classes);
    classes.add<TestHolder>("TestHolder");
    assets = std::make_unique<lk::AssetLibrary>(classes, kLibrary, "test.clip");
    rt = std::make_unique<lk::Runtime>(*assets, sound);
    rt->start("empty");
  }
  // The view shown again: the holder is built afresh.
  lk::Clip* show() {
    if (holder) holder->destroy();
    auto made = rt->createClip("holder");
    holder = made.get();
    rt->stage().adopt(made);
    return door();
  }
  lk::Clip* door() { return holder->childAs<lk::Clip>("box"); }
  void tap(const char* name) {
    lk::DisplayObject* o = door()->child(name);
    ASSERT_NE(o, nullptr) << name;
    lk::Point p = o->stageBounds().centre();
    rt->pointerDown(p.x, p.y);
    rt->pointerUp(p.x, p.y);
  }
  MyVar& record() { return myVar(*rt); }
  lk::ClassRegistry classes;
  std::unique_ptr<lk::AssetLibrary> assets;
  lk::RecordingSound sound{nullptr};
  std::unique_ptr<lk::Runtime> rt;
  lk::Clip* holder = nullptr;
};

TEST_F(HolderFixture, TheHolderOpensOnceThenRestoresOpenOrClosed) {
  lk::Clip* d = show();
  EXPECT_EQ(d->shownLabel(), "a2");
  rt->advance(400);
  EXPECT_EQ(d->shownFrame(), 9);
  EXPECT_FALSE(d->isPlaying());
  // Shown again: straight to the open still.
  d = show();
  EXPECT_EQ(d->shownFrame(), 9);
  ASSERT_NE(d->child("paper1"), nullptr);
  // Closed by the player, then shown again: the holder's "a3" becomes the closed still, item absent.
  tap("d1close");
  EXPECT_TRUE(record().door1_close);
  rt->advance(500);
  EXPECT_EQ(d->shownFrame(), 20);
  d = show();
  EXPECT_EQ(d->shownFrame(), 20);
  EXPECT_EQ(d->child("paper1"), nullptr);
  EXPECT_EQ(d->child("d1close"), nullptr);
  // Open again: the flags clear at "a2" and the door comes to rest open.
  tap("d1again");
  EXPECT_FALSE(record().door1_close);
  EXPECT_FALSE(record().door1_again);
  rt->advance(400);
  EXPECT_EQ(d->shownFrame(), 9);
  EXPECT_NE(d->child("paper1"), nullptr);
}

}  // namespace
