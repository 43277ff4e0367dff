// The one-off animations that lock the play screen's input (the balloon, the leaf, the green box, the
// stick place, the slots, the book, the painting's cover), on the real artwork: input goes off at the
// run's start label, comes back exactly one frame before its rest label, and the clip stops there.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/AppRoot.h"
#include "app/GameClasses.h"
#include "app/ScreenFlow.h"
#include "headless_host.h"
#include "play/PlayScreen.h"
#include "scene/LockedAnimation.h"
#include "state/MyVar.h"
#include "state/Settings.h"

namespace {

// One run to check: the view that holds the clip, the clip's class, and the labels between which
// it plays.
struct LockedCase {
  const char* name;
  const char* view;
  const char* className;  // the first clip of this class in the view plays the run
  const char* start;
  const char* rest;
  // Set before the view is shown, so that the clip and what it holds wait at rest.
  std::vector<bool MyVar::*> before = {};
};

// GoogleTest finds this overload by argument-dependent lookup when it prints a parameter;
// otherwise it would dump the struct's bytes.
void PrintTo(const LockedCase& r, std::ostream* os) {
  *os << r.name;
}

// Label numbers don't give the order on the timeline: GreenBox starts at a4 and rests at a2, and
// the test asserts that the rest frame comes later.
const LockedCase kCases[] = {
    {"BalloonPops", "f21", "BalloonToy", "a2", "a3", {&MyVar::leafknow}},
    {"LeafComesOut", "f21", "LeafReveal", "a2", "a3", {&MyVar::pin_hit, &MyVar::leafknow}},
    {"GreenBoxTurns", "f39", "GreenBox", "a4", "a2", {&MyVar::boxreach}},
    {"GreenBoxIsCut", "f39", "GreenBox", "a5", "a3", {&MyVar::boxreach}},
    {"StickDigs", "f17", "StickPlace", "a2", "a3"},
    {"PaperArrives", "f13", "ItemSlot", "a2", "a3"},
    {"BookOpens", "f29", "OpeningBook", "a2", "a3"},
    {"CoverSlides", "f6", "ColourClue", "a2", "a3"},
};

// Searches depth first, testing a child before its descendants and those before its next sibling.
// `in` itself is not tested, and no match anywhere gives nullptr.
lk::Clip* firstOfClass(lk::DisplayObject& in, const std::string& className) {
  for (int i = 0; i < in.childCount(); ++i) {
    lk::DisplayObject* c = in.childAt(i);
    if (auto* clip = dynamic_cast<lk::Clip*>(c); clip && clip->definition() && clip->definition()->className == className)
      return clip;
    if (lk::Clip* found = firstOfClass(*c, className)) return found;
  }
  return nullptr;
}

struct LockedRunTest : ::testing::TestWithParam<LockedCase> {
  // The order matters: the classes are registered before the library that is built from them, and
  // Settings is provided before AppRoot starts.
  void SetUp() override {
    registerGameClasses(classes);
    assets = std::make_unique<lk::AssetLibrary>(GAME_ASSETS, classes);
    host = std::make_unique<lk::HeadlessHost>(*assets);
    rt().provide(std::make_shared<Settings>());
    auto* root = dynamic_cast<AppRoot*>(rt().start("AppRoot"));
    ASSERT_NE(root, nullptr);
    root->childAs<ScreenFlow>("gameAll")->skipFunc();
    screen = root->childAs<ScreenFlow>("gameAll")->childAs<PlayScreen>("games");
    ASSERT_NE(screen, nullptr);
  }
  lk::Runtime& rt() { return host->runtime(); }
  bool locked() const { return !screen->childrenTakeInput(); }

  // Members are destroyed in reverse order, so the host goes before the library it was built on,
  // and the library before its registry.
  lk::ClassRegistry classes;
  std::unique_ptr<lk::AssetLibrary> assets;
  std::unique_ptr<lk::HeadlessHost> host;
  PlayScreen* screen = nullptr;
};

TEST_P(LockedRunTest, InputIsOffFromTheStartAndOnOneFrameBeforeTheRestWhereTheClipStops) {
  const LockedCase& run = GetParam();
  // The flags are pointers to members of MyVar, so each case can name its own; they are set before
  // showFrame as the view may read them on appearing.
  for (bool MyVar::*flag : run.before) myVar(rt()).*flag = true;
  screen->showFrame(run.view);
  lk::Clip* clip = firstOfClass(*screen, run.className);
  ASSERT_NE(clip, nullptr) << "no " << run.className << " in " << run.view;
  const int start = clip->frameOf(run.start), rest = clip->frameOf(run.rest);
  // A run needs a locked frame and an unlocked one before its rest: with start 5 the rest is 7 or
  // later.
  ASSERT_GT(rest, start + 1);
  // Input must be on beforehand, or the lock seen below could not be put down to the run.
  ASSERT_FALSE(locked());

  clip->playFrom(run.start);
  EXPECT_TRUE(locked()) << "at the start, frame " << start;
  // The bound of 400 ticks makes a clip that never stops fail the checks below instead of hanging
  // the test.
  for (int i = 0; i < 400 && clip->isPlaying(); ++i) {
    rt().advance(rt().msToNextTick());
    const int frame = clip->shownFrame();
    if (frame >= rest) break;
    // With the rest on frame 10, input is expected off up to frame 8 and on at frame 9.
    EXPECT_EQ(locked(), frame < rest - 1) << "frame " << frame;
  }
  EXPECT_EQ(clip->shownFrame(), rest);
  EXPECT_FALSE(clip->isPlaying());
  EXPECT_FALSE(locked());
}

INSTANTIATE_TEST_SUITE_P(House, LockedRunTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LockedCase>& info) { return std::string(info.param.name); });

// The smallest class with a run: it passes itself to the base as template argument and declares
// its labels in kRuns.
class Reveal : public LockedAnimation<Reveal> {
 public:
  static constexpr LockedRun kRuns[] = {{"a2", "a3"}};
  static void describe(lk::ClassSpec<Reveal>& c) { describeRuns(c); }
};

TEST(LockedAnimationTest, ATimelineWithoutARunsLabelsOrRoomForItIsAFaultAtItsLine) {
  struct Case {
    const char* text;
    const char* fault;  // "" when the timeline is sound
  };
  const Case cases[] = {
      {"clip R\nclass Reveal\nframes 5\nlabel 2 a2\nlabel 5 a3\n", ""},
      {"clip R\nclass Reveal\nframes 5\nlabel 2 a2\n", "t.clip:1: clip 'R' (class Reveal) has no label 'a3' for its action"},
      {"\nclip R\nclass Reveal\nframes 5\nlabel 5 a3\n", "t.clip:2: clip 'R' (class Reveal) has no label 'a2' for its action"},
      {"clip R\nclass Reveal\nframes 5\nlabel 2 a2\nlabel 3 a3\n",
       "t.clip:1: clip 'R' (class Reveal) has its rest 'a3' on frame 3, not two frames or more after its start 'a2' "
       "on frame 2"},
  };
  lk::ClassRegistry classes;
  classes.add<Reveal>("Reveal");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Stays empty when the library loads, which is what a sound timeline expects.
    std::string got;
    try {
      lk::AssetLibrary assets(classes, c.text, "t.clip");
    } catch (const lk::AssetError& e) {
      got = e.what();
    }
    EXPECT_EQ(got, c.fault);
  }
}

}  // namespace
