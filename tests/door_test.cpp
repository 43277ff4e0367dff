// The doors: every door and copy timeline agrees with its table row, and a holder that opens its door
// the first time and restores it later gets the whole state machine, closed state included.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/GameClasses.h"
#include "state/MyVar.h"
#include "asset_library.h"
#include "text_records.h"
#include "runtime.h"
#include "scene/Door.h"
#include "scene/DoorMirror.h"
#include "state/House.h"

namespace {

// Builds the child names the door timelines use from the door's number, so n(3, "close") gives
// "d3close". The number in the row therefore has to match the names drawn on the timeline.
std::string n(int number, const char* ending) {
  return "d" + std::to_string(number) + ending;
}

// Looks at a child's frame span as well as its name. One name may stand in several entries with
// different spans, so an entry that misses the frame does not end the search.
bool hasChild(const lk::ClipDefinition& def, const std::string& name, int frame) {
  for (const lk::ChildSpec& c : def.children)
    if (c.name == name && c.covers(frame)) return true;
  return false;
}

// Loads the shipped assets afresh for each test. The classes are registered before the library is
// built on them, and the registry is declared first so that it outlives the library.
struct GameAssets : ::testing::Test {
  void SetUp() override {
    registerGameClasses(classes);
    assets = std::make_unique<lk::AssetLibrary>(GAME_ASSETS, classes);
  }
  lk::ClassRegistry classes;
  std::unique_ptr<lk::AssetLibrary> assets;
};

// Goes from the rows to the clips: each row's timeline must exist and carry the labels, item and
// controls its row promises. A label the timeline lacks reads as frame 0, which is how the
// presence of "a6" is tested below.
TEST_F(GameAssets, EveryDoorTimelineMatchesItsRow) {
  const House rows = House::load(*assets);
  int drawn = 0;
  for (const DoorRow& row : rows.doors) {
    const lk::ClipDefinition* def = assets->definition(row.timeline);
    ASSERT_NE(def, nullptr) << row.definition;
    ++drawn;
    SCOPED_TRACE(row.definition);
    EXPECT_EQ(def->className, row.timeline == "LetterLockDoor" ? "LetterLockDoor" : "Door");
    // The stills and turns run in the order a2 (opening), a3 (open still), a4 (closing), a5
    // (closed still).
    const int a2 = def->frameOf("a2"), a3 = def->frameOf("a3"), a5 = def->frameOf("a5");
    EXPECT_EQ(def->frameCount, a5) << "the closed still is the last frame";
    // Closing has to start on the frame right after the open still, so that playing on from a3
    // runs straight into it. With a3 on 9, a4 must be on 10.
    EXPECT_EQ(def->frameOf("a4"), a3 + 1);
    const std::string item(row.item);
    EXPECT_TRUE(hasChild(*def, item, a3)) << "the item lies in the open door";
    EXPECT_FALSE(hasChild(*def, item, 1)) << "nor before it opens";
    EXPECT_FALSE(hasChild(*def, item, a5)) << "nor behind the closed door";
    EXPECT_TRUE(hasChild(*def, n(row.number, "close"), a3));
    EXPECT_FALSE(hasChild(*def, n(row.number, "close"), a5));
    EXPECT_TRUE(hasChild(*def, n(row.number, "again"), a5));
    EXPECT_FALSE(hasChild(*def, n(row.number, "again"), a3));
    // Compares both ways: a door that starts by its own control must show it on frame 1, and a
    // door started in another way must not have one there.
    EXPECT_EQ(hasChild(*def, n(row.number, "open"), 1), row.start == DoorStart::OpenControl);
    EXPECT_LT(a2, a3);
    // The bound is a3 + 1, so the label may stand on the open still itself but no later.
    EXPECT_LT(def->frameOf(row.unlockBefore), a3 + 1) << "input comes back before the open still";
    // Also holds both ways: a row without a key turn must have no "a6" on its timeline.
    EXPECT_EQ(def->frameOf("a6") != 0, !row.keyTurn.empty()) << "a key sequence turns its key";
  }
  // Pins the number of rows, since a row dropped from the data would otherwise just shorten the
  // loop and pass.
  EXPECT_EQ(drawn, 17);
}

// The same check for the copies, which are found by their definition name and carry no separate
// timeline name. Only the class, the last frame and the order of the labels are compared, not the
// children.
TEST_F(GameAssets, EveryCopyTimelineMatchesItsRow) {
  const House rows = House::load(*assets);
  int drawn = 0;
  for (const DoorCopyRow& row : rows.doorCopies) {
    const lk::ClipDefinition* def = assets->definition(row.definition);
    ASSERT_NE(def, nullptr) << row.definition;
    ++drawn;
    SCOPED_TRACE(row.definition);
    EXPECT_EQ(def->className, "DoorMirror");
    EXPECT_EQ(def->frameCount, def->frameOf("a5"));
    EXPECT_LT(def->frameOf("a2"), def->frameOf("a3"));
    EXPECT_LT(def->frameOf("a3"), def->frameOf("a5"));
  }
  EXPECT_EQ(drawn, 16);  // every door but 16 (the jigsaw's, seen in its item close-up only)
}

// Goes the other way, from the clips to the rows, to catch a door that was drawn but never given a
// row. Classes are compared by exact name, so a clip of class LetterLockDoor is not looked up
// here.
TEST_F(GameAssets, EveryDoorAndCopyClassHasARow) {
  const House rows = House::load(*assets);
  for (const std::string& name : assets->definitionNames()) {
    const lk::ClipDefinition* def = assets->definition(name);
    if (def->className == "Door") EXPECT_NE(rows.door(name), nullptr) << name;
    if (def->className == "DoorMirror") EXPECT_NE(rows.doorCopy(name), nullptr) << name;
  }
}

// A stand-in for the clips that hold doors 1, 10, 11, 16 and 17: it plays its door from "a2" the first
// time and afterwards sends it to "a3".
class TestHolder : public lk::Clip {
 public:
  // Binds init to frame 1, so the choice between opening and restoring is made when a new holder
  // shows its first frame.
  static void describe(lk::ClassSpec<TestHolder>& c) { c.frame(1, &TestHolder::init); }
  void init() {
    stop();
    auto* door = childAs<lk::Clip>("box");
    MyVar& record = myVar(*this);
    // The flag is raised before the door plays and lives in the record, not in the holder. A
    // holder built later therefore finds it set and takes the other branch.
    if (!record.door1_open) {
      record.door1_open = true;
      door->playFrom("a2");
    } else {
      // The holder asks for the open still even when the player has closed the door; the test
      // below expects the door itself to end on its closed still then.
      door->showFrame("a3");
      door->stop();
    }
  }
};

// A small door with short spans: it opens over frames 2 to 9, closes from 10 and rests closed on
// 20. The item stays through the closing and is gone on 20, where the "again" control takes the
// place of "close". There is no "open" control because the holder starts this door.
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
    // The fixture library's own door row, as doors.house would give it.
    auto rows = std::make_shared<House>();
    rows->doors.push_back(DoorRow{.definition = "Door1", .timeline = "Door1", .number = 1, .item = "paper1",
                                  .start = DoorStart::Holder, .inside = "holder", .view = "f7"});
    // The rows are handed over before any door is built, and the runtime starts on an empty clip
    // so that the first holder appears only when a test calls show().
    rt->provide(rows);
    rt->start("empty");
  }
  // The view shown again: the holder is built afresh.
  lk::Clip* show() {
    // Destroying the old holder takes its door with it, so door pointers from an earlier show()
    // must not be used again. The runtime and its record stay, which is what lets the next holder
    // restore the state.
    if (holder) holder->destroy();
    auto made = rt->createClip("holder");
    holder = made.get();
    rt->stage().adopt(made);
    return door();
  }
  lk::Clip* door() { return holder->childAs<lk::Clip>("box"); }
  // Presses and releases at the middle of the control in stage coordinates, so the tap goes
  // through the runtime's pointer handling instead of calling the door directly. A missing control
  // ends only this helper, not the calling test.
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
  // The flag is already up at the tap, before the closing frames have run.
  EXPECT_TRUE(record().door1_close);
  rt->advance(500);
  EXPECT_EQ(d->shownFrame(), 20);
  d = show();
  // No time passes between showing and checking, so the closed still has to be reached without
  // playing the closing again.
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

namespace {

// The fault is a part of the expected message, not the whole of it; the name becomes the test's
// name and so may hold only letters, digits and underscores.
struct BadDoorRow {
  const char* name;
  const char* row;
  const char* fault;
};

// GoogleTest finds this by the argument's type and prints the short name instead of the raw bytes
// of the struct.
void PrintTo(const BadDoorRow& c, std::ostream* os) {
  *os << c.name;
}

// Each row breaks one rule. Flag names are derived from the row: number=30 asks for door30_close,
// and item=paper33 asks for paper33_Taken.
const BadDoorRow kBadDoorRows[] = {
    {"MissingClip", "door Door99 number=3 item=paper3 start=control view=f10", "no clip 'Door99'"},
    {"MissingLabel", "door Door3 number=3 item=paper3 start=control key=a9 view=f10", "has no label 'a9'"},
    {"MissingFlag", "door Door5 number=5 item=icon1 start=restore flag=paper_done view=f13",
     "no flag 'paper_done'"},
    {"MissingItemFlag", "door Door3 number=3 item=paper33 start=control view=f10", "no flag 'paper33_Taken'"},
    {"MissingItemPicture", "door Door3 number=3 item=paper1 start=control view=f10", "has no child 'paper1'"},
    {"MissingView", "door Door3 number=3 item=paper3 start=control view=f99", "no view 'f99'"},
    {"MissingDoorFlags", "door Door3 number=30 item=paper3 start=control view=f10", "no flag 'door30_close'"},
    {"UnknownRule", "door Door3 number=3 item=paper3 start=open view=f10", "start=open is not one of"},
    {"UnknownKey", "door Door3 number=3 item=paper3 start=control view=f10 colour=red", "no key 'colour'"},
    {"NoNumber", "door Door3 number=three item=paper3 start=control view=f10", "number=three"},
    {"RestoreWithoutFlag", "door Door5 number=5 item=icon1 start=restore view=f13", "needs flag="},
    {"CopyOfNoDoor", "copy Door3Copy door=Door3 start=holder", "no door row 'Door3'"},
    {"UnknownStatement", "window Door3", "unknown statement 'window'"},
};

// GameAssets is already a test fixture, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
struct DoorRowFaults : GameAssets, ::testing::WithParamInterface<BadDoorRow> {};

TEST_P(DoorRowFaults, ABadRowIsAFaultAtItsLine) {
  const std::string text = "# the doors\n\n" + std::string(GetParam().row) + "\n";
  try {
    House::fromText(text, "doors.house", "", "locks.house", *assets);
    FAIL() << "read without a fault";
  } catch (const lk::AssetError& e) {
    const std::string what = e.what();
    EXPECT_EQ(what.rfind("doors.house:3: ", 0), 0u) << what;
    EXPECT_NE(what.find(GetParam().fault), std::string::npos) << what;
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, DoorRowFaults, ::testing::ValuesIn(kBadDoorRows),
                         [](const ::testing::TestParamInfo<BadDoorRow>& info) { return std::string(info.param.name); });

// A copy that hides dials names a lock whose dials stand on the play screen; anything else is a fault
// at the copy's line, once the locks are read.
TEST_F(GameAssets, ACopyHidesOnlyTheDialsOfAViewLock) {
  auto doors = [](const std::string& lock) {
    return "door Door12 number=12 item=heart start=guarded trigger=number137 guard=ass view=f36\n"
           "copy Door12Copy door=Door12 start=guarded hidesDials=" + lock + "\n";
  };
  // Only f35 has a then= view; ColourLock exists but lacks one, so it must be refused just like an
  // unknown name.
  const std::string locks =
      "lock ColourLock code=a2,a3,a4 clue=colorknow solved=coloropen\n"
      "lock f35 code=a2,a4,a8 clue=snake,fish,dinosaur solved=number137 then=f36\n";
  EXPECT_EQ(House::fromText(doors("f35"), "doors.house", locks, "locks.house", *assets).doorCopy("Door12Copy")->hidesDials,
            "f35");
  for (const char* lock : {"f99", "ColourLock"}) {  // no lock; a lock whose dials are its clip's own
    try {
      House::fromText(doors(lock), "doors.house", locks, "locks.house", *assets);
      // A non-fatal failure, so the second lock is still tried when the first is wrongly accepted.
      ADD_FAILURE() << "read without a fault: " << lock;
    } catch (const lk::AssetError& e) {
      EXPECT_EQ(std::string(e.what()),
                "doors.house:2: hidesDials=" + std::string(lock) + " is no lock row with then=VIEW in locks.house");
    }
  }
}

// The game's assets with a flags.house of the test's own: every folder and house file linked, so that
// only the flags differ from the shipped house.
struct HouseWithFlags : ::testing::Test {
  // Called by each test in place of SetUp, because the flags must be on disk before the library is
  // built. The process id keeps test processes running side by side out of each other's folder.
  void write(const std::string& flags) {
    namespace fs = std::filesystem;
    dir = fs::temp_directory_path() / ("lk_house_flags_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "house");
    // The house folder is made for real and its files linked one by one; linking the folder whole
    // would bring the shipped flags.house with it.
    for (const fs::directory_entry& e : fs::directory_iterator(GAME_ASSETS))
      if (e.path().filename() != "house") fs::create_symlink(e.path(), dir / e.path().filename());
    for (const fs::directory_entry& e : fs::directory_iterator(fs::path(GAME_ASSETS) / "house"))
      if (e.path().filename() != "flags.house") fs::create_symlink(e.path(), dir / "house" / e.path().filename());
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is read.
    std::ofstream(dir / "house" / "flags.house") << flags;
    registerGameClasses(classes);
    assets = std::make_unique<lk::AssetLibrary>(dir.string(), classes);
  }
  // Removes the links themselves and does not follow them, so the shipped assets stay untouched.
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::filesystem::path dir;
  lk::ClassRegistry classes;
  std::unique_ptr<lk::AssetLibrary> assets;
};

TEST_F(HouseWithFlags, RowsMayNameTheFlagsTheHouseDeclares) {
  // These are the three flags that door number 30 needs, plus a clue for the lock; the same door
  // row is a fault in the table above, where they are not declared.
  write("# a door and a clue added by data\nflag door30_close\nflag door30_again\nflag door30_open\nflag redknow\n");
  const House rows = House::fromText("door Door3 number=30 item=paper3 start=control view=f10\n", "doors.house",
                                     "lock ColourLock code=a2,a3,a4 clue=redknow solved=coloropen\n", "locks.house",
                                     *assets);
  ASSERT_NE(rows.door("Door3"), nullptr);
  EXPECT_EQ(rows.lock("ColourLock")->clues, std::vector<std::string>{"redknow"});
  // The shipped rows must load as well, although the shipped flag list has been replaced by this
  // one.
  EXPECT_NO_THROW(House::load(*assets));

  // The runtime's record holds them, fresh and cleared with the rest.
  lk::RecordingSound sound{nullptr};
  lk::Runtime rt{*assets, sound};
  MyVar& record = myVar(rt);
  ASSERT_NE(record.flag("door30_open"), nullptr);
  record.raise("redknow");
  EXPECT_TRUE(record.isSet("redknow"));
  // Clearing the record has to reach declared flags too, not just its built-in fields.
  record.resetch();
  EXPECT_FALSE(record.isSet("redknow"));
  EXPECT_TRUE(rt.takeFaults().empty());
}

TEST_F(HouseWithFlags, AFlagThatIsAFieldStopsTheHouseAtItsLine) {
  write("flag lamp_Taken\nflag coloropen\n");
  const std::string where = (dir / "house" / "flags.house").string() + ":2: flag 'coloropen' is a field";
  try {
    House::load(*assets);
    FAIL() << "read without a fault";
  } catch (const lk::AssetError& e) {
    EXPECT_EQ(std::string(e.what()).rfind(where, 0), 0u) << e.what();
  }
  // A runtime asked for its record reports the fault once and goes on with the fields alone.
  lk::RecordingSound sound{nullptr};
  lk::Runtime rt{*assets, sound};
  // The valid flag is absent as well: the list is taken whole or not at all.
  EXPECT_EQ(myVar(rt).flag("lamp_Taken"), nullptr);
  const std::vector<std::string> faults = rt.takeFaults();
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_EQ(faults[0].rfind(where, 0), 0u) << faults[0];
}

// Beyond loading, this reads back a few values to show that the rows fill their fields, such as
// Door2 using a timeline that does not bear its own name.
TEST_F(GameAssets, TheShippedDoorRowsReadWithoutAFault) {
  const House rows = House::load(*assets);
  ASSERT_NE(rows.door("Door6"), nullptr);
  EXPECT_EQ(rows.door("Door6")->keyTurn, "a7");
  EXPECT_EQ(rows.door("Door2")->timeline, "LetterLockDoor");
  EXPECT_EQ(rows.doorCopy("Door12Copy")->hidesDials, "f35");
}

}  // namespace
