// The dial lock rows of house/locks.house: every flag a row names is a field of the game state record
// (a misspelt one would leave its lock shut for ever), every code label is a stop of the dial that
// stands there, and each lock and copy timeline carries the dials and door its row drives. The house
// checks all of it when it is read; these tests hold the shipped rows to it and show the faults.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "app/GameClasses.h"
#include "asset_library.h"
#include "puzzles/DialLock.h"
#include "state/House.h"
#include "state/MyVar.h"
#include "text_records.h"

namespace {

// Loads the real asset folder named by GAME_ASSETS, so the tests below check the shipped data. The
// game's classes are registered first, as the library is built with them.
struct DialLockAssets : ::testing::Test {
  void SetUp() override {
    registerGameClasses(classes);
    assets = std::make_unique<lk::AssetLibrary>(GAME_ASSETS, classes);
  }
  // Finds the definition behind the first child of that name. The result is null when the timeline
  // has no such child, and callers test for that before they use it.
  const lk::ClipDefinition* childDefinition(const lk::ClipDefinition& def, const std::string& name) {
    for (const lk::ChildSpec& c : def.children)
      if (c.name == name) return assets->definition(c.source);
    return nullptr;
  }
  lk::ClassRegistry classes;
  std::unique_ptr<lk::AssetLibrary> assets;
};

TEST_F(DialLockAssets, EveryRowNamesRealFlagsAndStops) {
  const House rows = House::load(*assets);
  // The record is used here only to look up flags: flag() gives null for a name that is not one of
  // its fields.
  MyVar record;
  int clips = 0;
  for (const DialLockRow& row : rows.locks) {
    SCOPED_TRACE(row.definition);
    for (const std::string& flag : row.clues) EXPECT_NE(record.flag(flag), nullptr) << flag;
    EXPECT_NE(record.flag(row.solved), nullptr);
    if (!row.then.empty()) continue;  // a view lock: its dials stand on the play screen
    ++clips;
    const lk::ClipDefinition* def = assets->definition(row.definition);
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->className, "DialLock");
    for (size_t i = 0; i < row.code.size(); ++i) {
      // Dials are numbered from 1, so the first code label is looked up on d1, the second on d2. A
      // code with more labels than the clip has dials stops at the ASSERT below.
      const lk::ClipDefinition* dial = childDefinition(*def, DialLockRow::dialName(i));
      ASSERT_NE(dial, nullptr);
      // Frame 0 means that the dial has no such label.
      EXPECT_NE(dial->frameOf(row.code[i]), 0) << row.code[i] << " on d" << i + 1;
    }
    if (!row.door.empty()) EXPECT_NE(childDefinition(*def, row.door), nullptr) << row.door;
  }
  // Guards the loop itself: if the rows were not read or were all skipped as view locks, the
  // checks above would pass without testing anything. A new lock clip among the rows has to be
  // counted here.
  EXPECT_EQ(clips, 4);
}

TEST_F(DialLockAssets, TheStudyChestIsAViewLockOnThePlayScreen) {
  const House rows = House::load(*assets);
  const DialLockRow* chest = rows.lock("f35");
  ASSERT_NE(chest, nullptr);
  EXPECT_EQ(chest->then, "f36");
  EXPECT_EQ(chest->solved, "number137");
  EXPECT_EQ(chest->clues, (std::vector<std::string>{"snake", "fish", "dinosaur"}));
  // The one combination rule: every clue, then every wheel on its stop.
  MyVar record;
  // Stands in for the dials on the screen and gives each wheel its right stop: a2 on d1, a4 on d2
  // and a8 on the third.
  auto wheels = [](const std::string& dial) { return dial == "d1" ? "a2" : dial == "d2" ? "a4" : "a8"; };
  EXPECT_FALSE(chest->opensWith(record, wheels));
  record.snake = record.fish = true;
  EXPECT_FALSE(chest->opensWith(record, wheels)) << "two clues of three";
  record.dinosaur = true;
  EXPECT_TRUE(chest->opensWith(record, wheels));
  // All clues are known by now, so it is the wheels that fail: with a2 everywhere only d1 is
  // right.
  EXPECT_FALSE(chest->opensWith(record, [](const std::string&) { return std::string("a2"); }));
  // With its solved flag set, the lock refuses even the right combination.
  record.number137 = true;
  EXPECT_FALSE(chest->opensWith(record, wheels)) << "solved once";
}

TEST_F(DialLockAssets, EveryCopyStandsForALockWithADoor) {
  const House rows = House::load(*assets);
  EXPECT_EQ(rows.lockCopies.size(), 2u);
  for (const DialLockCopyRow& m : rows.lockCopies) {
    SCOPED_TRACE(m.definition);
    const DialLockRow* lock = rows.lock(m.lock);
    ASSERT_NE(lock, nullptr);
    // The door's name is what the copy's timeline is searched for below, so a lock without one
    // ends the test here.
    ASSERT_FALSE(lock->door.empty());
    const lk::ClipDefinition* def = assets->definition(m.definition);
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->className, "DialLockMirror");
    const lk::ClipDefinition* door = childDefinition(*def, lock->door);
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->className, "DoorMirror");
  }
}

// One faulty row. The name becomes part of the test's name, and fault is a piece of the expected
// message, not the whole of it.
struct BadLockRow {
  const char* name;
  const char* row;
  const char* fault;
};

// GoogleTest finds this by the argument's type and prints the row's name in its output, where it
// would otherwise show the raw bytes of the struct.
void PrintTo(const BadLockRow& c, std::ostream* os) {
  *os << c.name;
}

// Each row is meant to fail for its one fault, so the other names in it have to exist in the
// shipped assets. MissingDial, for instance, repeats the real labels of ColourLock and adds a
// fourth, which asks for a dial d4.
const BadLockRow kBadLockRows[] = {
    {"MissingClip", "lock SafeLock code=a2 clue=colorknow solved=coloropen", "no clip 'SafeLock'"},
    {"NotALock", "lock Door3 clue=colorknow solved=coloropen", "is not of class DialLock"},
    {"MissingClue", "lock ColourLock code=a2,a3,a4 clue=colourknow solved=coloropen", "no flag 'colourknow'"},
    {"MissingStop", "lock ColourLock code=a2,a3,a9 clue=colorknow solved=coloropen", "has no label 'a9'"},
    {"MissingDial", "lock ColourLock code=a2,a3,a4,a2 clue=colorknow solved=coloropen", "has no dial 'd4'"},
    {"MissingDoor", "lock NumberLockDoor code=a6,a4,a10 clue=number539know solved=number539open door=gate",
     "has no door 'gate'"},
    {"MissingIcon", "lock SymbolLock code=a4,a2,a3 clue=bookopen solved=symbolslove door=d usesUp=Scroll",
     "no icon 'Scroll'"},
    {"MissingView", "lock f99 code=a2,a4,a8 clue=snake solved=number137 then=f36", "no view 'f99'"},
    {"CodeAtRest", "lock NumberLockDoor code=a6,a1,a10 clue=number539know solved=number539open door=door",
     "code label 'a1' is not a stop"},
    {"CodeOnATurn", "lock NumberLockDoor code=a6,b4,a10 clue=number539know solved=number539open door=door",
     "code label 'b4' is not a stop"},
    {"MissingWheelStop", "lock f35 code=a2,a4,a99 clue=snake solved=number137 then=f36", "no label 'a99'"},
    {"NoSolvedFlag", "lock ColourLock code=a2,a3,a4 clue=colorknow", "needs solved="},
    {"CopyOfNoLock", "lockcopy SymbolLockMirror lock=SymbolLock", "no lock row 'SymbolLock'"},
    {"WordOfOtherLength", "word LetterLockDoor word=SUCCES clue=successknow solved=successopen",
     "has 7 letter boxes on frame 1, the word 6 letters"},
    {"WordNotLetters", "word LetterLockDoor word=Success clue=successknow solved=successopen",
     "word=Success is not letters A to Z"},
    {"WordOfNoLetterLock", "word ColourLock word=SUCCESS clue=successknow solved=successopen",
     "is not of class LetterLockDoor"},
    {"WordClueMissing", "word LetterLockDoor word=SUCCESS clue=blackboard solved=successopen", "no flag 'blackboard'"},
    {"PanelButtonMissing", "panel ButtonPanel right=d5 solved=opendoor then=f26",
     "has no button 'd5' among d1 to d4"},
    {"PanelViewMissing", "panel ButtonPanel right=d4 solved=opendoor then=f99", "no view 'f99'"},
    {"PanelWithoutFlag", "panel ButtonPanel right=d4 then=f26", "needs solved="},
    {"PanelCopyOfNoPanel", "panelcopy ButtonPanelMirror panel=ButtonPanel", "no panel row 'ButtonPanel'"},
};

struct LockRowFaults : DialLockAssets, ::testing::WithParamInterface<BadLockRow> {};

TEST_P(LockRowFaults, ABadRowIsAFaultAtItsLine) {
  const std::string text = "# the locks\n\n" + std::string(GetParam().row) + "\n";
  try {
    House::fromText("", "doors.house", text, "locks.house", *assets);
    // Reached only when the bad row was accepted. FAIL records the failure and returns, and the
    // handler below is not entered.
    FAIL() << "read without a fault";
  } catch (const lk::AssetError& e) {
    const std::string what = e.what();
    // With a start position of 0, rfind can match only at the beginning, so the message must open
    // with the file and line.
    EXPECT_EQ(what.rfind("locks.house:3: ", 0), 0u) << what;
    EXPECT_NE(what.find(GetParam().fault), std::string::npos) << what;
  }
}

// The generator names each test after its row, as in
// Rows/LockRowFaults.ABadRowIsAFaultAtItsLine/MissingClip. GoogleTest needs these names to be
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, LockRowFaults, ::testing::ValuesIn(kBadLockRows),
                         [](const ::testing::TestParamInfo<BadLockRow>& info) { return std::string(info.param.name); });

}  // namespace
