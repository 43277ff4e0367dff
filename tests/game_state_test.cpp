// The game state record: one per runtime, fresh for every runtime and every launch, cleared by resetch.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/GameClasses.h"
#include "state/MyVar.h"
#include "asset_library.h"
#include "runtime.h"
#include "text_records.h"

namespace {

// Both runtimes are built from the same library and the same sound, so a difference between their
// records can only come from the runtimes themselves. Members are constructed in the order
// declared and destroyed in reverse, so the classes, library and sound must stay above the
// runtimes that are built from them.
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
  // Written through a child clip and read back below through the runtime: the lookup has to reach
  // the same record from a nested clip as from the root one.
  myVar(*one->child("box")).fish = true;
  myVar(*one).gcount = 12;
  myVar(*one).cframe = 3;
  EXPECT_EQ(&myVar(*one), &myVar(first));
  EXPECT_TRUE(myVar(first).fish);
  EXPECT_FALSE(myVar(*two).fish);
  EXPECT_EQ(myVar(*two).gcount, 0);
  // An unset frame is an empty optional, which is distinct from a saved frame 0.
  EXPECT_FALSE(myVar(*two).cframe.has_value());
}

TEST_F(TwoRuntimes, TheGamesPreparationStartsFromAClearedRecord) {
  lk::HostOptions options;
  options.headless = true;
  options.assets = GAME_ASSETS;
  // The preparation reads the game's own assets (its house) beside the record.
  lk::ClassRegistry gameClasses;
  // The classes are registered before the library is built with them, the same order as in
  // gameHouse().
  registerGameClasses(gameClasses);
  lk::AssetLibrary gameAssets{GAME_ASSETS, gameClasses};
  lk::Runtime game{gameAssets, sound};
  MyVar& before = myVar(game);
  before.book_Taken = true;
  before.IsClick = true;
  before.gcount = 40;
  gameSetup(GAME_ASSETS).prepare(game, options);
  // The record is looked up again instead of reusing the earlier reference, so the checks hold
  // whether the preparation clears the record in place or puts another in its stead.
  const MyVar& fresh = myVar(game);
  for (std::string_view name : MyVar::flagNames()) EXPECT_FALSE(*fresh.flag(name)) << name;
  EXPECT_EQ(fresh.gcount, 0);
  EXPECT_FALSE(fresh.cframe.has_value());
}

TEST(MyVarTest, ResetchClearsEveryNamedFlagAndKeepsTheSavedViewAndTheClock) {
  MyVar state;
  // flag() gives a pointer into the record, so writing through it sets the flag. Dereferencing
  // without a check relies on the name coming from flagNames(); an unknown name gives null, as the
  // last check shows.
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
  // The null is held in a const char* variable so that the call is made with a C string; a
  // std::string_view must not be built from a null pointer, so null has to be dealt with before
  // any such conversion.
  EXPECT_FALSE(state.isSet(none));
  state.raise(none);
  // Clearing the field directly must show in the query by name, since both refer to one value.
  state.paper1_Taken = false;
  EXPECT_FALSE(state.isSet(std::string_view("paper1_Taken")));
}

namespace {

// One faulty flags text: the name becomes the test's suffix, the text is what forHouse() reads,
// and the fault is how the error message must begin, with file and line.
struct FlagsFault {
  const char* name;
  const char* text;
  const char* fault;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in place
// of its raw bytes.
void PrintTo(const FlagsFault& c, std::ostream* os) {
  *os << c.name;
}

const FlagsFault kFlagsFaults[] = {
    {"AField", "flag lamp_Taken\nflag paper1_Taken\n", "flags.house:2: flag 'paper1_Taken' is a field"},
    {"TheDragFlag", "flag IsClick\n", "flags.house:1: flag 'IsClick' is a field"},
    {"Twice", "flag lamp_Taken\n# again\nflag lamp_Taken\n", "flags.house:3: flag 'lamp_Taken' is declared twice"},
    {"NoName", "flag\n", "flags.house:1: flag takes one name"},
    {"TwoNames", "flag a b\n", "flags.house:1: flag takes one name"},
    {"AKey", "flag a start=true\n", "flags.house:1: flag takes one name"},
    {"OtherRow", "door lamp\n", "flags.house:1: the house's flags are 'flag NAME' rows"},
    {"Indented", "flag a\n  flag b\n", "flags.house:2: a flag row has no indented lines"},
};

struct FlagsFaults : ::testing::TestWithParam<FlagsFault> {};

TEST_P(FlagsFaults, ABadRowIsAFaultAtItsLine) {
  try {
    MyVar::forHouse(GetParam().text, "flags.house");
    FAIL() << "read without a fault";
  } catch (const lk::AssetError& e) {
    // rfind with position 0 can match only at the start, so this is a prefix test, and the message
    // may go on after the expected fault.
    EXPECT_EQ(std::string(e.what()).rfind(GetParam().fault, 0), 0u) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, FlagsFaults, ::testing::ValuesIn(kFlagsFaults),
                         [](const ::testing::TestParamInfo<FlagsFault>& info) { return std::string(info.param.name); });

TEST(HouseFlagsTest, AHouseFlagIsFoundRaisedAndClearedAsAFieldIs) {
  MyVar state = MyVar::forHouse("# added by data\nflag lamp_Taken\nflag door30_close\n", "flags.house");
  EXPECT_EQ(state.houseFlagNames(), (std::vector<std::string_view>{"lamp_Taken", "door30_close"}));
  // isSet() is false for an unknown name as well as for a lowered flag, so the pointer is checked
  // first to show that the name is known.
  ASSERT_NE(state.flag("lamp_Taken"), nullptr);
  EXPECT_FALSE(state.isSet("lamp_Taken"));
  state.raise("lamp_Taken");
  EXPECT_TRUE(state.isSet("lamp_Taken"));
  EXPECT_FALSE(state.isSet("door30_close"));
  *state.flag("door30_close") = true;
  state.paper1_Taken = true;
  // A copy holds its own flags, as a fresh record for a new runtime must.
  MyVar copy = state;
  copy.resetch();
  EXPECT_FALSE(copy.isSet("lamp_Taken"));
  EXPECT_FALSE(copy.isSet("door30_close"));
  EXPECT_FALSE(copy.paper1_Taken);
  // This would fail if copies shared the storage of their house flags, as the copy has just been
  // cleared.
  EXPECT_TRUE(state.isSet("lamp_Taken"));
  state.resetch();
  EXPECT_FALSE(state.isSet("lamp_Taken"));
  EXPECT_FALSE(state.isSet("door30_close"));
  EXPECT_FALSE(state.paper1_Taken);
  // A record without the house's file has only its fields.
  EXPECT_EQ(MyVar{}.flag("lamp_Taken"), nullptr);
}

// Adding a flag row to the game's own house makes the first check fail, so this test has to change
// along with such a row.
TEST_F(TwoRuntimes, TheShippedHouseAddsNoFlagAndItsRecordHasEveryField) {
  lk::ClassRegistry gameClasses;
  registerGameClasses(gameClasses);
  lk::AssetLibrary gameAssets{GAME_ASSETS, gameClasses};
  const MyVar record = MyVar::forHouse(gameAssets);
  EXPECT_TRUE(record.houseFlagNames().empty());
  for (std::string_view name : MyVar::flagNames()) EXPECT_NE(record.flag(name), nullptr) << name;
}

}  // namespace
