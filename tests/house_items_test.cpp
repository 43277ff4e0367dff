// The items, icons, close-ups, drops and sets of the house as data: the shipped rows read as the game
// plays them, and a bad row is a fault that names its file and line.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>

#include "app/GameClasses.h"
#include "asset_library.h"
#include "state/House.h"
#include "text_records.h"

namespace {

// Checks the item and drop tables in two ways: the shipped files are read through House::load and
// compared with known values, and broken rows are handed as text to House::fromFiles, which must
// throw lk::AssetError. The fixture fills the class registry and opens the real assets before each
// test, so even an invented row is held against the real play screen, flags and sounds. Most bad
// rows sit in one table that drives a parameterised test. The last two tests instead start from
// the shipped items text, because their faults lie between two files: a door against the items, a
// close-up against the drops.
struct GameLibrary : ::testing::Test {
  void SetUp() override {
    // The registry has to be filled first, since the library is built on it in the next step.
    registerGameClasses(classes);
    assets = std::make_unique<lk::AssetLibrary>(GAME_ASSETS, classes);
  }
  // Hands back the raw text of a shipped table, so a test can cut a row out or pass it on to
  // House::fromFiles without touching the file on disk.
  std::string shipped(const char* file) const {
    return lk::readAssetText(std::string(GAME_ASSETS) + "/house/" + file, 1u << 20);
  }
  // Declared ahead of the library so that it is destroyed after it: members go in reverse order of
  // declaration.
  lk::ClassRegistry classes;
  std::unique_ptr<lk::AssetLibrary> assets;
};

// The counts and values below are those of the shipped tables, so adding an icon or a drop there
// means changing the numbers here too.
TEST_F(GameLibrary, TheShippedRowsReadAsTheGamePlaysThem) {
  const House house = House::load(*assets);
  ASSERT_EQ(house.icons.size(), 31u);
  EXPECT_EQ(house.icons.front(), "Paper1");
  EXPECT_EQ(house.icons.back(), "Photo");
  const ItemRow* leaf1 = house.item("leaf1");
  // An ASSERT and not an EXPECT: a null has to end the test before the next line dereferences it.
  ASSERT_NE(leaf1, nullptr);
  EXPECT_EQ(leaf1->pictureFrameBeforeGrow, 2);
  EXPECT_EQ(house.item("leaf4")->targetY, 50);
  // targetY is optional. A row without one reads as empty, which is distinct from a target of 0.
  EXPECT_FALSE(house.item("stick")->targetY.has_value());
  EXPECT_DOUBLE_EQ(house.item("photo")->growScale, 1.5);

  // Close-ups are found by two keys: closeUpOpenedBy takes an icon, closeUpAt takes a view.
  ASSERT_NE(house.closeUpOpenedBy("Book1"), nullptr);
  EXPECT_EQ(house.closeUpOpenedBy("Book1")->view, "f29");
  EXPECT_EQ(house.closeUpAt("f39")->onceFlag, "ee");
  EXPECT_EQ(house.closeUpAt("f24")->afterShown, ItemCloseUp::After::Marks);
  EXPECT_EQ(house.closeUpAt("f29")->swapWhen, "bookopen");
  // Paper1 is an icon in the bar that opens no close-up, and the lookup answers that with null and
  // not with a fault.
  EXPECT_EQ(house.closeUpOpenedBy("Paper1"), nullptr);

  ASSERT_EQ(house.drops.size(), 10u);
  const DropRule* panel = house.dropAt("f31");
  ASSERT_NE(panel, nullptr);
  EXPECT_FALSE(panel->onHit);
  // The size is asserted so that indexing items[1] below stays in range.
  ASSERT_EQ(panel->items.size(), 3u);
  EXPECT_EQ(panel->items[1].icon, "Icon4");
  EXPECT_EQ(panel->items[1].slot, "d3");  // the sockets are not in item order
  EXPECT_EQ(house.dropAt("f39")->readyLabel, "a2");
  EXPECT_EQ(house.dropAt("f21")->sound, "pop");
  EXPECT_EQ(house.dropAt("f15")->play.label, "a6");
  EXPECT_EQ(house.dropAt("f2"), nullptr);
  // The drop carries only its set's name; house.set turns that name into the row.
  const SetCheck* leaves = house.set(house.dropAt("f24")->set);
  ASSERT_NE(leaves, nullptr);
  EXPECT_EQ(leaves->raises, "leaf_hit");
  EXPECT_FALSE(leaves->plays);
  EXPECT_EQ(leaves->at.frame, 2);
  EXPECT_EQ(leaves->needs.size(), 5u);
}

// One broken table and the fault it must give. The rows are put in the file named by `file`, and
// both the place and the wording of the message are checked.
struct BadRow {
  // Also becomes the test's name in gtest, so it must be unique and made of letters and digits.
  const char* name;
  // Spelled exactly "items" or "drops", because the expected message is built by adding ".house:"
  // to it.
  const char* file;  // the file the rows replace: items or drops
  const char* text;
  int line;          // where the fault is
  // A part of the message is enough; it may stand anywhere in it.
  const char* fault;
};

// gtest finds this by argument-dependent lookup, so it must stay in BadRow's namespace. Failures
// then show the case's name, not its raw bytes.
void PrintTo(const BadRow& c, std::ostream* os) {
  *os << c.name;
}

// The closing newline matters: each case's text is appended directly and must begin on a line of
// its own.
const char* kIcons = "icon Paper1\nicon Photo\nicon Key1\n";

const BadRow kBadRows[] = {
    {"IconNotInTheBar", "items", "icon Scroll\n", 4, "the inventory bar has no icon 'Scroll'"},
    {"IconTwice", "items", "icon Photo\n", 4, "icon 'Photo' has a row already"},
    {"ItemLiesNowhere", "items", "item ghost icon=Paper1 grow=2\n", 4, "item 'ghost' lies nowhere"},
    // The play screen's children named door are clips, so a door item lies somewhere, but has no flag.
    {"ItemWithoutTakenFlag", "items", "item door icon=Paper1 grow=2\n", 4, "no flag 'door_Taken'"},
    {"ItemOfNoIcon", "items", "item knife icon=Knife grow=2\n", 4, "icon=Knife has no icon row above"},
    {"GrowNotANumber", "items", "item paper1 icon=Paper1 grow=big\n", 4, "grow=big is not a number above 0"},
    {"GrowZero", "items", "item paper1 icon=Paper1 grow=0\n", 4, "grow=0 is not a number above 0"},
    {"ItemTwice", "items", "item paper1 icon=Paper1 grow=2\nitem paper1 icon=Photo grow=2\n", 5,
     "item 'paper1' has a row already"},
    {"IconOfTwoItems", "items", "item paper1 icon=Paper1 grow=2\nitem photo icon=Paper1 grow=2\n", 5,
     "icon Paper1 is item 'paper1''s already"},
    {"CloseUpOfNoView", "items", "closeup f99 icon=Photo\n", 4, "the play screen has no view 'f99'"},
    {"CloseUpFlagMissing", "items", "closeup f5 icon=Photo usedUp=jigsaw_done\n", 4, "no flag 'jigsaw_done'"},
    {"CloseUpAfterUnknown", "items", "closeup f5 icon=Photo after=wobble\n", 4, "after=wobble is not one of"},
    {"OnceWithoutUsedUp", "items", "closeup f39 icon=Photo once=ee\n", 4, "it needs usedUp="},
    {"IconOpensTwoCloseUps", "items", "closeup f5 icon=Photo\ncloseup f21 icon=Key1 also=Photo\n", 5,
     "icon Photo opens the close-up 'f5' already"},
    {"CloseUpTwice", "items", "closeup f5 icon=Photo\ncloseup f5 icon=Key1\n", 5, "view 'f5' has a closeup row already"},
    {"SwapWithoutSecondIcon", "items", "closeup f29 icon=Photo after=swap when=bookopen addedOnce=eee removedOnce=el\n",
     4, "it needs also="},
    {"SwapWithoutItsFlags", "items", "closeup f29 icon=Photo also=Key1 after=swap when=bookopen\n", 4,
     "needs addedOnce="},
    {"SwapFlagMissing", "items",
     "closeup f29 icon=Photo also=Key1 after=swap when=bookread addedOnce=eee removedOnce=el\n", 4,
     "no flag 'bookread'"},
    {"SwapKeysWithoutSwap", "items", "closeup f5 icon=Photo when=bookopen\n", 4, "belong to after=swap"},
    {"UnknownItemStatement", "items", "thing Paper1\n", 4, "unknown statement 'thing'"},

    {"DropOfNoTarget", "drops", "drop f15 target=lid ready=first area=hit sound=fix play=a6\n  item Key1 flag=key1_hit\n",
     1, "the play screen has no 'lid' in view 'f15'"},
    {"DropReadyLabelMissing", "drops",
     "drop f15 target=door ready=a9 area=hit sound=fix play=a6\n  item Key1 flag=key1_hit\n", 1,
     "has no label 'a9'"},
    {"DropAreaUnknown", "drops",
     "drop f15 target=door ready=first area=edge sound=fix play=a6\n  item Key1 flag=key1_hit\n", 1,
     "area=edge is not one of hit, target"},
    {"DropSoundMissing", "drops",
     "drop f15 target=door ready=first area=hit sound=bang play=a6\n  item Key1 flag=key1_hit\n", 1,
     "no sound 'bang'"},
    {"DropPlayLabelMissing", "drops",
     "drop f15 target=door ready=first area=hit sound=fix play=a99\n  item Key1 flag=key1_hit\n", 1,
     "has no label 'a99'"},
    {"DropWithoutItems", "drops", "drop f15 target=door ready=first area=hit sound=fix play=a6\n", 1,
     "at least one indented"},
    {"DropItemFlagMissing", "drops",
     "drop f15 target=door ready=first area=hit sound=fix play=a6\n  item Key1 flag=key_in\n", 2,
     "no flag 'key_in'"},
    {"DropItemSlotMissing", "drops",
     "drop f15 target=door ready=first area=hit sound=fix play=a6\n  item Key1 flag=key1_hit slot=d9\n", 2,
     "has no child 'd9'"},
    {"DropItemWithoutSlotOrPlay", "drops",
     "drop f15 target=door ready=first area=hit sound=fix\n  item Key1 flag=key1_hit\n", 2, "lacks"},
    {"DropItemOpensACloseUp", "drops",
     "drop f15 target=door ready=first area=hit sound=fix play=a6\n  item Photo flag=key1_hit\n", 2,
     "opens the close-up 'f5' and is never dragged"},
    {"DropItemTwice", "drops",
     "drop f15 target=door ready=first area=hit sound=fix play=a6\n  item Key1 flag=key1_hit\n"
     "  item Key1 flag=key1_hit\n",
     3, "icon Key1 has a line in this drop already"},
    {"DropLineNotAnItem", "drops",
     "drop f15 target=door ready=first area=hit sound=fix play=a6\n  slot Key1 flag=key1_hit\n", 2,
     "'item ICON flag=FLAG' lines"},
    {"DropTwice", "drops",
     "drop f15 target=door ready=first area=hit sound=fix play=a6\n  item Key1 flag=key1_hit\n"
     "drop f15 target=door ready=first area=hit sound=fix play=a6\n  item Key1 flag=key1_hit\n",
     3, "view 'f15' has a drop row already"},
    {"DropOfNoSet", "drops",
     "drop f41 target=door ready=first area=target sound=fix set=checkfun9\n  item Star flag=star_hit slot=d3\n", 1,
     "set=checkfun9 has no set row above"},
    {"SetUnused", "drops", "set checkfun4 needs=star_hit raises=symbol_hit play=2\n", 1, "named by no drop"},
    {"SetPlaysAndShows", "drops", "set checkfun4 needs=star_hit raises=symbol_hit play=2 show=2\n", 1,
     "play=PLACE or show=PLACE"},
    {"SetFlagMissing", "drops", "set checkfun4 needs=star_hit,moon_hit raises=symbol_hit play=2\n", 1,
     "no flag 'moon_hit'"},
    {"SetFrameBeyondItsTarget", "drops",
     "set checkfun4 needs=star_hit raises=symbol_hit show=99\n"
     "drop f41 target=door ready=first area=target sound=fix set=checkfun4\n  item Star flag=star_hit slot=d3\n",
     1, "show=99: clip 'Door14' has 17 frames"},
    {"UnknownDropStatement", "drops", "take f15\n", 1, "unknown statement 'take'"},
};

// Joins the library fixture to a parameter. SetUp runs again for each row, so no case sees what
// another one left.
struct BadRows : GameLibrary, ::testing::WithParamInterface<BadRow> {};

TEST_P(BadRows, ABadRowIsAFaultAtItsLine) {
  const BadRow& c = GetParam();
  // Converted to std::string so that the characters are compared and not two pointers.
  const bool items = std::string(c.file) == "items";
  // The other file as shipped (the drops name the shipped icons); the rows under test alone in theirs.
  const HouseText itemsFile{items ? std::string(kIcons) + c.text : shipped("items.house"), "items.house"};
  // Empty for an items case: the shipped drops name icons such as Icon4 that kIcons lacks, and
  // their fault could hide the expected one.
  const HouseText dropsFile{items ? std::string() : std::string(c.text), "drops.house"};
  try {
    // The empty third file is the doors, so no door can ask for an item that the rows under test
    // leave out.
    House::fromFiles(itemsFile, dropsFile, {}, {}, *assets);
    FAIL() << "read without a fault";
  } catch (const lk::AssetError& e) {
    const std::string what = e.what();
    const std::string at = std::string(c.file) + ".house:" + std::to_string(c.line) + ": ";
    EXPECT_EQ(what.rfind(at, 0), 0u) << what;
    EXPECT_NE(what.find(c.fault), std::string::npos) << what;
  }
}

// Names each test after its row, where gtest would otherwise number them.
INSTANTIATE_TEST_SUITE_P(Rows, BadRows, ::testing::ValuesIn(kBadRows),
                         [](const ::testing::TestParamInfo<BadRow>& info) { return std::string(info.param.name); });

// A door whose item the items file does not hold is a fault at the door's row.
TEST_F(GameLibrary, ADoorOfAnItemWithoutARowIsAFault) {
  std::string items = shipped("items.house");
  const std::string row = "item paper3 icon=Paper3 grow=2\n";
  // The row must match the shipped text to the byte. If it is not there, find gives npos and erase
  // throws std::out_of_range, which fails the test before anything is read.
  items.erase(items.find(row), row.size());
  try {
    House::fromFiles({items, "items.house"}, {shipped("drops.house"), "drops.house"}, {"\ndoor Door3 number=3 item=paper3 start=control view=f10\n", "doors.house"},
                     {}, *assets);
    FAIL() << "read without a fault";
  } catch (const lk::AssetError& e) {
    EXPECT_STREQ(e.what(), "doors.house:2: item=paper3 has no item row in items.house");
  }
}

}  // namespace

namespace {

// The box icon shows the drop of its close-up's view: without that drop there is nothing to show.
TEST_F(GameLibrary, MarksWithoutTheViewsDropAreAFaultAtTheCloseUp) {
  const std::string items = shipped("items.house");
  const std::string row = "closeup f24 ";
  // The newline in front ties the match to the start of a line, and the space ending the row's
  // text keeps a longer view name from matching.
  const auto at = items.find("\n" + row);
  ASSERT_NE(at, std::string::npos);
  const int line = 2 + static_cast<int>(std::count(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
  try {
    House::fromFiles({items, "items.house"}, {"", "drops.house"}, {}, {}, *assets);
    FAIL() << "read without a fault";
  } catch (const lk::AssetError& e) {
    EXPECT_EQ(std::string(e.what()), "items.house:" + std::to_string(line) +
                                         ": after=marks shows the drop of view 'f24', which has no drop row in drops.house");
  }
}

}  // namespace
