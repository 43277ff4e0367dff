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
  const DialFrames* frames = nullptr;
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
    frames = findDialVariant(GetParam());
    ASSERT_NE(frames, nullptr);
    dial->findPlayScreen = [this](const lk::DisplayObject&) {
      PlayScreenAccess screen;
      screen.disableInput = [this] {
        locked = true;
        ++locks;
      };
      screen.enableInput = [this] { locked = false; };
      return screen;
    };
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
  EXPECT_EQ(dial->frameCount(), frames->lastFrame);
  for (size_t i = 0; i < frames->stops.size(); ++i)
    EXPECT_EQ(dial->frameOf("a" + std::to_string(i + 2)), frames->stops[i]);
  for (size_t i = 0; i < frames->turns.size(); ++i)
    EXPECT_EQ(dial->frameOf("b" + std::to_string(i + 1)), frames->turns[i]);
  EXPECT_EQ(dial->frameOf("b1"), 2);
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

TEST(DialTableTest, ADialTimelineMissingFromTheTableIsReportedAndStaysAtRest) {
  lk::ClassRegistry classes;
  classes.add<Dial>("Dial");
  lk::AssetLibrary assets(classes, "clip OddDial\nclass Dial\nframes 9\nlabel 2 b1\nlabel 5 a2\n", "odd.clip");
  lk::RecordingSound sound{nullptr};
  lk::Runtime rt(assets, sound);
  auto* dial = dynamic_cast<Dial*>(rt.start("OddDial"));
  ASSERT_NE(dial, nullptr);
  auto faults = rt.takeFaults();
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_NE(faults[0].find("OddDial"), std::string::npos);
  dial->playFrom("b1");
  rt.advance(1000);
  EXPECT_EQ(dial->shownFrame(), 2);  // it never runs on through its frames
}

}  // namespace
