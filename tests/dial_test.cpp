// The dial wheels of the combination locks, run on their real timelines under a stand-in holder.
#include "puzzles/Dial.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "backends.h"
#include "runtime.h"
#include "text_box.h"

namespace {

// Holds one dial `d`; notes every check with the label the dial stopped on.
class TestHolder : public lk::Clip, public DialHolder {
 public:
  static void describe(lk::ClassSpec<TestHolder>& c) { c.frame(1, &TestHolder::init); }
  void init() { stop(); }
  void check_Fun() override { checks.push_back(childAs<Dial>("d")->shownLabel()); }
  std::vector<std::string> checks;
};

namespace fs = std::filesystem;

// An asset folder holding the game's dial timelines and pictures and the given extra timeline.
fs::path dialAssets(const std::string& extraClips) {
  fs::path dir = fs::temp_directory_path() / ("latchkey_dial_test_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "clips");
  fs::copy_file(fs::path(GAME_ASSETS) / "clips" / "dials.clip", dir / "clips" / "dials.clip");
  fs::create_directory_symlink(fs::path(GAME_ASSETS) / "pictures", dir / "pictures");
  std::ofstream(dir / "clips" / "holder.clip") << extraClips;
  return dir;
}

struct DialFixture : ::testing::TestWithParam<const char*> {
  lk::ClassRegistry classes;
  std::unique_ptr<lk::AssetLibrary> assets;
  lk::RecordingSound sound{nullptr};
  std::unique_ptr<lk::Runtime> rt;
  TestHolder* holder = nullptr;
  Dial* dial = nullptr;
  const DialFrames* frames = nullptr;  // as the dial read them from its timeline
  bool locked = false;
  int locks = 0;

  void SetUp() override {
    classes.add<Dial>("Dial");
    classes.add<TestHolder>("TestHolder");
    fs::path dir =
        dialAssets("clip holder\nclass TestHolder\nchild clip d src=" + std::string(GetParam()) + "\n");
    assets = std::make_unique<lk::AssetLibrary>(dir.string(), classes);
    fs::remove_all(dir);
    rt = std::make_unique<lk::Runtime>(*assets, sound);
    lk::installBackends(*rt);
    holder = dynamic_cast<TestHolder*>(rt->start("holder"));
    ASSERT_NE(holder, nullptr);
    dial = holder->childAs<Dial>("d");
    ASSERT_NE(dial, nullptr);
    dial->findPlayScreen = [this](const lk::DisplayObject&) {
      PlayScreenAccess screen;
      screen.disableInput = [this] {
        locked = true;
        ++locks;
      };
      screen.enableInput = [this] { locked = false; };
      return screen;
    };
    frames = &dial->frames();
    ASSERT_GT(frames->positions, 0) << "the dial read no frames from its timeline";
  }
  void tick() { rt->advance(rt->msToNextTick()); }
  // Ticks until the dial stands still; fails after a generous number of frames.
  void settle() {
    for (int i = 0; i < 200 && dial->isPlaying(); ++i) tick();
    ASSERT_FALSE(dial->isPlaying());
  }
  std::string restLabel(int taps) const {
    int p = taps % frames->positions;
    return p == 0 ? "" : "a" + std::to_string(p + 1);
  }
};

TEST_P(DialFixture, TheTimelineCarriesTheVariantsStopsAndTurns) {
  // Four positions on the colour and symbol wheels, ten on the digit wheels; every turn after the
  // first starts on the frame right after the stop it leaves, and the last one ends on the last frame.
  const bool digits = std::string(GetParam()).find("Digit") != std::string::npos;
  EXPECT_EQ(frames->positions, digits ? 10 : 4);
  EXPECT_EQ(frames->lastTurnLocked, digits);
  EXPECT_EQ(dial->frameCount(), frames->lastFrame);
  ASSERT_EQ(frames->stops.size(), static_cast<size_t>(frames->positions - 1));
  ASSERT_EQ(frames->turns.size(), static_cast<size_t>(frames->positions));
  EXPECT_EQ(dial->frameOf("b1"), 2);
  for (size_t i = 0; i < frames->stops.size(); ++i) {
    EXPECT_EQ(dial->frameOf("a" + std::to_string(i + 2)), frames->stops[i]);
    EXPECT_EQ(dial->frameOf("b" + std::to_string(i + 2)), frames->stops[i] + 1);
  }
  for (size_t i = 0; i < frames->turns.size(); ++i)
    EXPECT_EQ(dial->frameOf("b" + std::to_string(i + 1)), frames->turns[i]);
  EXPECT_LT(frames->turns.back(), frames->lastFrame);
}

TEST_P(DialFixture, TapsWalkThePositionsAndCheckOnlyAtStopsTwoToP) {
  EXPECT_EQ(dial->shownFrame(), 1);
  EXPECT_FALSE(dial->isPlaying());
  const int P = frames->positions;
  std::vector<std::string> expectedChecks;
  for (int n = 1; n <= 2 * P + 1; ++n) {
    dial->startNextTurn();
    EXPECT_EQ(dial->count, (n - 1) % P + 1);
    EXPECT_EQ(dial->shownLabel(), "b" + std::to_string(dial->count));  // turning matches no position
    settle();
    EXPECT_EQ(dial->shownLabel(), restLabel(n)) << "after " << n << " taps";
    if (n % P == 0) {
      EXPECT_EQ(dial->shownFrame(), 1);
    } else {
      EXPECT_EQ(dial->frameOwnLabel(), restLabel(n));
      expectedChecks.push_back(restLabel(n));
    }
    EXPECT_FALSE(locked) << "input stays locked after " << n << " taps";
  }
  EXPECT_EQ(holder->checks, expectedChecks);
}

TEST_P(DialFixture, InputIsLockedThroughEveryTurnButTheFourthOfAFourPositionDial) {
  const int P = frames->positions;
  for (int k = 1; k <= P; ++k) {
    const int before = locks;
    dial->startNextTurn();
    const bool freeTurn = P == 4 && k == 4;
    EXPECT_EQ(locks - before, freeTurn ? 0 : 1) << "turn " << k;
    const int unlockAt = freeTurn ? 0 : frames->unlocks[k - 1];
    while (dial->isPlaying()) {
      tick();
      if (!dial->isPlaying()) break;
      if (freeTurn) {
        EXPECT_FALSE(locked) << "turn " << k << " frame " << dial->shownFrame();
      } else {
        EXPECT_EQ(locked, dial->shownFrame() < unlockAt)
            << "turn " << k << " frame " << dial->shownFrame();
      }
    }
    EXPECT_FALSE(locked);
  }
  EXPECT_EQ(dial->shownFrame(), 1);
}

TEST_P(DialFixture, ATapBetweenUnlockAndStopSkipsThatStopsCheck) {
  dial->startNextTurn();
  while (dial->shownFrame() != frames->unlocks[0]) tick();
  EXPECT_FALSE(locked);
  dial->startNextTurn();  // the same frame: the next turn starts at once
  EXPECT_TRUE(locked);
  EXPECT_EQ(dial->shownLabel(), "b2");
  settle();
  EXPECT_EQ(dial->shownLabel(), "a3");
  EXPECT_EQ(holder->checks, std::vector<std::string>{"a3"});
}

INSTANTIATE_TEST_SUITE_P(AllVariants, DialFixture,
                         ::testing::Values("SymbolDial", "ColourDialA", "ColourDialB", "ColourDialC",
                                           "ViewDigitDial", "LockDigitDial"));

TEST(DialTableTest, DigitDialsShowTheirDigitAtEachStop) {
  // Position p of a digit wheel shows p - 1: read back from the timeline's texts at each stop.
  lk::ClassRegistry classes;
  classes.add<Dial>("Dial");
  fs::path dir = dialAssets("");
  lk::AssetLibrary assets(dir.string(), classes);
  fs::remove_all(dir);
  lk::RecordingSound sound{nullptr};
  lk::Runtime rt(assets, sound);
  lk::installBackends(rt);
  auto* dial = dynamic_cast<Dial*>(rt.start("ViewDigitDial"));
  ASSERT_NE(dial, nullptr);
  dial->findPlayScreen = [](const lk::DisplayObject&) {
    return PlayScreenAccess{.disableInput = [] {}, .enableInput = [] {}};
  };
  for (int p = 1; p <= 10; ++p) {
    if (p > 1) dial->showFrame("a" + std::to_string(p));
    std::vector<std::string> shown;
    for (int i = 0; i < dial->childCount(); ++i) {
      auto* field = dynamic_cast<lk::TextBox*>(dial->childAt(i));
      if (field && field->visible() && field->alpha() > 0.99) shown.push_back(field->text());
    }
    EXPECT_EQ(shown, std::vector<std::string>{std::to_string(p - 1)}) << "position " << p;
  }
}

}  // namespace

namespace {

TEST(DialTableTest, ADialTimelineWhoseLabelsMakeNoWholeTurnsIsALoadFault) {
  // The dial plays its turns and finds its stops by label: a renamed or moved label, a stop without its
  // turn, or a timeline too short for its last turn stop the load at the definition's line.
  const std::string symbol = "class Dial\nframes 25\nlabel 7 a2\nlabel 13 a3\nlabel 20 a4\n";
  const std::string turns = "label 2 b1\nlabel 8 b2\nlabel 14 b3\nlabel 21 b4\n";
  struct Case {
    std::string text;
    const char* fault;  // "" when the timeline is sound
  };
  const Case cases[] = {
      {"clip SymbolDial\n" + symbol + turns, ""},
      {"clip LockedWrap\n" + symbol + turns + "label 25 a1\n", ""},
      {"clip OddDial\nclass Dial\nframes 9\nlabel 2 b1\nlabel 5 a2\n",
       "d.clip:1: clip 'OddDial' (class Dial) has no label 'b2'"},
      {"clip SymbolDial\n" + symbol + "label 2 b1\nlabel 8 bb2\nlabel 14 b3\nlabel 21 b4\n",
       "d.clip:1: clip 'SymbolDial' (class Dial) has no label 'b2'"},
      {"clip SymbolDial\n" + symbol + "label 2 b1\nlabel 9 b2\nlabel 14 b3\nlabel 21 b4\n",
       "d.clip:1: clip 'SymbolDial' (class Dial) has its turn 'b2' on frame 9, not right after its stop 'a2' on frame 7"},
      {"clip SymbolDial\nclass Dial\nframes 25\nlabel 7 a2\nlabel 20 a4\n" + turns,
       "d.clip:1: clip 'SymbolDial' (class Dial) has no label 'a3'"},
      {"clip SymbolDial\n" + symbol + "label 22 a5\n" + turns,
       "d.clip:1: clip 'SymbolDial' (class Dial) has a stop 'a5' but only 4 turns"},
      {"clip SymbolDial\n" + symbol + "label 2 b1\nlabel 8 b2\nlabel 21 b4\n",
       "d.clip:1: clip 'SymbolDial' (class Dial) has no label 'b3' before 'b4'"},
      {"clip SymbolDial\nclass Dial\nframes 25\nlabel 3 b1\nlabel 7 a2\nlabel 8 b2\n",
       "d.clip:1: clip 'SymbolDial' (class Dial) has its first turn 'b1' on frame 3, not on frame 2"},
      {"clip SymbolDial\nclass Dial\nframes 21\nlabel 7 a2\nlabel 13 a3\nlabel 20 a4\n" + turns,
       "d.clip:1: clip 'SymbolDial' (class Dial) ends on frame 21, before its last turn 'b4' has run"},
      {"clip SymbolDial\n" + symbol + turns + "label 24 a1\n",
       "d.clip:1: clip 'SymbolDial' (class Dial) has its rest 'a1' on frame 24, not on its last frame 25"},
  };
  lk::ClassRegistry classes;
  classes.add<Dial>("Dial");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string got;
    try {
      lk::AssetLibrary assets(classes, c.text, "d.clip");
    } catch (const lk::AssetError& e) {
      got = e.what();
    }
    EXPECT_EQ(got, c.fault);
  }
}

}  // namespace
