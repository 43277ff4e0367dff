// The game state record: one per runtime, fresh for every runtime and every launch, cleared by resetch.
#include <gtest/gtest.h>

#include <memory>

#include "app/GameClasses.h"
#include "state/MyVar.h"
#include "asset_library.h"
#include "runtime.h"

namespace {

struct TwoRuntimes : ::testing::Test {
  lk::ClassRegistry classes;
  lk::AssetLibrary assets{classes, "clip holder\nchild rect box w=10 h=10\n", "test.clip"};
  lk::RecordingSound sound{nullptr};
  lk::Runtime first{assets, sound};
  lk::Runtime second{assets, sound};
};

TEST_F(TwoRuntimes, EachHasItsOwnRecordAndAClipFindsItsRuntimes) {
  lk::Clip* one = first.start("holder");
  lk::Clip* two = second.start("holder");
  myVar(*one->child("box")).fish = true;
  myVar(*one).gcount = 12;
  myVar(*one).cframe = 3;
  EXPECT_EQ(&myVar(*one), &myVar(first));
  EXPECT_TRUE(myVar(first).fish);
  EXPECT_FALSE(myVar(*two).fish);
  EXPECT_EQ(myVar(*two).gcount, 0);
  EXPECT_FALSE(myVar(*two).cframe.has_value());
}

TEST_F(TwoRuntimes, TheGamesPreparationStartsFromAClearedRecord) {
  lk::HostOptions options;
  options.headless = true;
  options.assets = GAME_ASSETS;
  // The preparation reads the game's own assets (its house) beside the record.
  lk::ClassRegistry gameClasses;
  registerGameClasses(gameClasses);
  lk::AssetLibrary gameAssets{GAME_ASSETS, gameClasses};
  lk::Runtime game{gameAssets, sound};
  MyVar& before = myVar(game);
  before.book_Taken = true;
  before.IsClick = true;
  before.gcount = 40;
  gameSetup(GAME_ASSETS).prepare(game, options);
  const MyVar& fresh = myVar(game);
  for (std::string_view name : MyVar::flagNames()) EXPECT_FALSE(*fresh.flag(name)) << name;
  EXPECT_EQ(fresh.gcount, 0);
  EXPECT_FALSE(fresh.cframe.has_value());
}

TEST(MyVarTest, ResetchClearsEveryNamedFlagAndKeepsTheSavedViewAndTheClock) {
  MyVar state;
  for (std::string_view name : MyVar::flagNames()) *state.flag(name) = true;
  state.cframe = 7;
  state.gcount = 99;
  state.resetch();
  for (std::string_view name : MyVar::flagNames()) EXPECT_FALSE(*state.flag(name)) << name;
  EXPECT_FALSE(state.IsClick);
  EXPECT_FALSE(state.door17_again);
  EXPECT_EQ(state.cframe, 7);
  EXPECT_EQ(state.gcount, 99);
  EXPECT_EQ(state.flag("no_such_flag"), nullptr);
}

}  // namespace

TEST(MyVarTest, AFlagIsQueriedAndRaisedByNameAndAnUnknownNameIsNeverSet) {
  MyVar state;
  EXPECT_FALSE(state.isSet("paper1_Taken"));
  state.raise("paper1_Taken");
  EXPECT_TRUE(state.isSet("paper1_Taken"));
  EXPECT_TRUE(state.paper1_Taken);
  state.raise("no_such_flag");
  EXPECT_FALSE(state.isSet("no_such_flag"));
  const char* none = nullptr;
  EXPECT_FALSE(state.isSet(none));
  state.raise(none);
  state.paper1_Taken = false;
  EXPECT_FALSE(state.isSet(std::string_view("paper1_Taken")));
}
