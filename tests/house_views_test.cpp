// The views and hotspots of house/views.house: a bad row is a fault at its line, and the play screen's
// every label needs its row.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/GameClasses.h"
#include "asset_library.h"
#include "state/House.h"
#include "text_records.h"

namespace {

// Feeds small hand-written tables of views and hotspots to House::readViews, which checks them
// against the real play screen and throws lk::AssetError at the first bad row. The fixture
// registers the game classes and opens the shipped assets before each test. Completeness is a
// second step: readViews accepts a table that leaves views out, and everyViewHasARow, called on
// the filled House, finds the gap.
struct HouseViews : ::testing::Test {
  void SetUp() override {
    registerGameClasses(classes);
    assets = std::make_unique<lk::AssetLibrary>(GAME_ASSETS, classes);
  }
  lk::ClassRegistry classes;
  std::unique_ptr<lk::AssetLibrary> assets;
};

struct BadViewRows {
  const char* name;
  // Without a final newline, since the test adds it.
  const char* rows;  // after two lines of preamble, so the first row is line 3
  int line;          // where the fault is
  const char* fault;
};

void PrintTo(const BadViewRows& c, std::ostream* os) {
  *os << c.name;
}

// Keys that name a view are resolved against the rows, not the timeline: f1 is a label of the play
// screen, yet right=f1 is a fault while no row declares it. That is why many rows point at
// themselves, as in "view f4 kind=closeup back=f4": the reference holds, and only the intended
// mistake is left.
const BadViewRows kBadViewRows[] = {
    {"LabelNotOnTheTimeline", "view f44 kind=closeup back=f44", 3, "has no label 'f44'"},
    {"UnknownKind", "view main kind=hall", 3, "kind=hall is not one of"},
    {"NoKind", "view main right=main", 3, "needs kind="},
    {"UnknownKey", "view main kind=room colour=red", 3, "takes no key 'colour'"},
    {"RightNamesNoView", "view main kind=room right=f1", 3, "right=f1 names no view"},
    {"BackNamesNoView", "view f4 kind=closeup back=f99", 3, "back=f99 names no view"},
    {"CloseUpWithoutBack", "view f4 kind=closeup", 3, "a view of kind closeup needs back="},
    {"ArrowsOnACloseUp", "view f4 kind=closeup back=f4 left=f4", 3, "only a room has left="},
    {"ItemCloseUpWithBack", "view f5 kind=item back=f5", 3, "a view of kind item has no back="},
    {"ClueNotAFlag", "view f8 kind=closeup back=f8 clue=sucessknow", 3, "no flag 'sucessknow'"},
    {"ViewTwice", "view main kind=room\nview main kind=room", 4, "view 'main' has a row already"},
    {"GateNotAFlag", "hotspot m1 room=main gate=paper9_Taken target=f7", 3, "no flag 'paper9_Taken'"},
    {"TargetNamesNoView", "view main kind=room\nhotspot m1 room=main target=f7", 4, "target=f7 names no view"},
    {"HotspotNotInItsRoom", "view main kind=room\nview f7 kind=closeup back=main\nhotspot m8 room=main target=f7", 5,
     "no child 'm8' in view 'main'"},
    {"HotspotInACloseUp", "view f7 kind=closeup back=f7\nhotspot m1 room=f7 target=f7", 4, "room=f7 is not a room"},
    {"HotspotTwice",
     "view main kind=room\nview f7 kind=closeup back=main\nhotspot m1 room=main target=f7\n"
     "hotspot m1 room=main target=f7",
     6, "hotspot 'm1' has a row already"},
    {"UnknownStatement", "door main", 3, "unknown statement 'door'"},
};

struct ViewRowFaults : HouseViews, ::testing::WithParamInterface<BadViewRows> {};

TEST_P(ViewRowFaults, ABadRowIsAFaultAtItsLine) {
  const std::string text = "# the views\n\n" + std::string(GetParam().rows) + "\n";
  // A new House for each case, so that "has a row already" can only come from the rows under test.
  House house;
  try {
    House::readViews(house, text, "views.house", *assets);
    FAIL() << "read without a fault";
  } catch (const lk::AssetError& e) {
    const std::string what = e.what();
    // The match is tied to position 0, so the message must begin with the file and line.
    EXPECT_EQ(what.rfind("views.house:" + std::to_string(GetParam().line) + ": ", 0), 0u) << what;
    EXPECT_NE(what.find(GetParam().fault), std::string::npos) << what;
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, ViewRowFaults, ::testing::ValuesIn(kBadViewRows),
                         [](const ::testing::TestParamInfo<BadViewRows>& info) { return std::string(info.param.name); });

TEST_F(HouseViews, AViewOfThePlayScreenWithoutItsRowIsAFault) {
  House house;
  // Stands outside the try on purpose: one valid row must read without a fault, and an exception
  // here fails the test.
  House::readViews(house, "view main kind=room\n", "views.house", *assets);
  try {
    house.everyViewHasARow(*assets);
    FAIL() << "the play screen's frames after the hall have no rows, unnoticed";
  } catch (const lk::AssetError& e) {
    const std::string what = e.what();
    // A missing row has no line in views.house, so the fault points at the clip that holds the
    // label.
    EXPECT_NE(what.find("play_screen.clip:"), std::string::npos) << what;
    EXPECT_NE(what.find("label 'f1' has no view row"), std::string::npos) << what;
  }
}

}  // namespace
