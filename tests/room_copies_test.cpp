// What a room shows of the items in the house: an item is seen exactly when it is still untaken and
// nothing closed stands in front of it in that room (a shut door, a lock not yet solved, a board not yet
// filled), and then once; a paper placed on the notice board shows on the hall's board too.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/AppRoot.h"
#include "app/GameClasses.h"
#include "state/MyVar.h"
#include "app/ScreenFlow.h"
#include "state/Settings.h"
#include "headless_host.h"
#include "play/PlayScreen.h"

namespace {

class RoomCopies : public ::testing::Test {
 protected:
  void SetUp() override {
    registerGameClasses(classes_);
    assets_ = std::make_unique<lk::AssetLibrary>(GAME_ASSETS, classes_);
    host_ = std::make_unique<lk::HeadlessHost>(*assets_);
    host_->runtime().provide(std::make_shared<Settings>());
    root_ = dynamic_cast<AppRoot*>(host_->runtime().start("AppRoot"));
    ASSERT_NE(root_, nullptr);
    root_->childAs<ScreenFlow>("gameAll")->skipFunc();
    ASSERT_NE(screen(), nullptr);
  }
  MyVar& state() { return myVar(host_->runtime()); }
  PlayScreen* screen() { return root_->childAs<ScreenFlow>("gameAll")->childAs<PlayScreen>("games"); }

  void set(const std::string& name) {
    bool* f = state().flag(name);
    ASSERT_NE(f, nullptr) << name;
    *f = true;
  }
  // The room built afresh from the flags, with every opening it plays over.
  void show(const std::string& room) {
    screen()->showFrame(room == "main" ? "f1" : "main");
    screen()->showFrame(room);
    host_->advance(3000);
  }
  // How many pictures named `key` are seen in the view: shown, not faded out, not squeezed flat,
  // counting a picture inside another of the same name once.
  static int seen(const lk::DisplayObject& o, const std::string& key) {
    if (!o.visible() || o.alpha() <= 0.01 || o.scaleX() == 0 || o.scaleY() == 0) return 0;
    if (o.name() == key) return 1;
    int n = 0;
    for (int i = 0; i < o.childCount(); ++i) n += seen(*o.childAt(i), key);
    return n;
  }
  int seenInView(const std::string& key) {
    int n = 0;
    for (int i = 0; i < screen()->childCount(); ++i) {
      const lk::DisplayObject& c = *screen()->childAt(i);
      if (c.name() != "speedControl") n += seen(c, key);
    }
    return n;
  }

  lk::ClassRegistry classes_;
  std::unique_ptr<lk::AssetLibrary> assets_;
  std::unique_ptr<lk::HeadlessHost> host_;
  AppRoot* root_ = nullptr;
};

struct Shown {
  const char* room;
  const char* item;
  std::vector<const char*> open;  // what opens the door, lock or board in front of it (none: in the open)
  int door = 0;                   // its door, whose close flag shuts it again
};

// Every item a room shows, and what stands in front of it.
const Shown kRoomItems[] = {
    {"main", "paper1", {"coloropen", "door1_open"}, 1},
    {"main", "paper2", {"successopen"}, 2},
    {"main", "icon1", {"paper_hit"}, 5},
    {"main", "icon6", {"icon_hit"}, 11},
    {"main", "stick", {}},
    {"f1", "paper4", {"number539open"}, 4},
    {"f1", "icon5", {"puzcompleted"}, 17},
    {"f1", "heart", {"number137"}, 12},
    {"f1", "leaf3", {"door7_open"}, 7},
    {"f1", "mainkey", {"symbolicon_hit"}, 15},
    {"f1", "key1", {}},
    {"f1", "pin", {}},
    {"f1", "box1", {}},
    {"f1", "knife", {}},
    {"f2", "icon4", {"symbolslove"}, 10},
    {"f2", "star", {"door13_open"}, 13},
    {"f2", "ballon", {}},
    {"f3", "paper3", {"door3_open"}, 3},
    {"f3", "leaf1", {"key1_hit"}, 6},
    {"f3", "leaf5", {"door8_open"}, 8},
    {"f3", "icon3", {"opendoor"}, 9},
    {"f3", "icon7", {"symbol_hit"}, 14},
    {"f3", "photo", {}},
    {"f3", "green", {}},
};

TEST_F(RoomCopies, ARoomShowsAnItemOnceWhenItIsUntakenAndNothingClosedStandsInFrontOfIt) {
  for (const Shown& s : kRoomItems) {
    SCOPED_TRACE(std::string(s.room) + " " + s.item);
    const std::string taken = std::string(s.item) + "_Taken";
    struct Case {
      const char* what;
      bool open, closedAgain, taken;
      int seen;
    };
    const Case cases[] = {
        {"at the start", false, false, false, s.open.empty() ? 1 : 0},
        {"open", true, false, false, 1},
        {"open, taken", true, false, true, 0},
        {"opened, then shut", true, true, false, s.open.empty() ? 1 : 0},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      state().resetch();
      if (c.open)
        for (const char* f : s.open) set(f);
      if (c.closedAgain && s.door) set("door" + std::to_string(s.door) + "_close");
      if (c.taken) set(taken);
      show(s.room);
      EXPECT_EQ(seenInView(s.item), c.seen);
    }
  }
}

TEST_F(RoomCopies, PapersPlacedOnTheNoticeBoardShowOnTheHallsBoard) {
  for (const char* paper : {"paper1", "paper2", "paper3", "paper4", "paper5"}) {
    SCOPED_TRACE(paper);
    state().resetch();
    show("main");
    EXPECT_EQ(seenInView(paper), 0);
    set(std::string(paper) + "_hit");
    set(std::string(paper) + "_Taken");
    show("main");
    EXPECT_EQ(seenInView(paper), 1);
  }
}

}  // namespace
