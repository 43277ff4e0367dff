// Taps and clicks: a click is a press and a release on the same object; a tap is a click whose pointer
// stayed within the tap slop of the press, measured in density-independent pixels.
#include <gtest/gtest.h>

#include <ostream>

#include <vector>

#include "class_registry.h"
#include "runtime.h"
#include "sketch.h"

using namespace lk;

namespace {

struct Travel {
  const char* name;
  double density;
  std::vector<Point> path;  // pointer positions after the press at (100, 100), the last one the release
  bool tap;
  bool click;
};

// Named in test names by what it holds, not by its bytes.
void PrintTo(const Travel& c, std::ostream* os) {
  *os << c.name;
}

class Counter : public Group {
 public:
  int taps = 0, clicks = 0;
  void tapped() { ++taps; }
  void clicked() { ++clicks; }
};

struct TapTest : ::testing::TestWithParam<Travel> {
  ClassRegistry classes;
  AssetLibrary assets{classes, "", "test.clip"};
  RecordingSound sound{nullptr};
  Runtime rt{assets, sound};
};

TEST_P(TapTest, TravelDecidesBetweenTapAndClick) {
  const Travel& t = GetParam();
  rt.setDisplayDensity(t.density);
  auto target = std::make_shared<Counter>();
  target->sketch().fillColour(0x336699);
  target->sketch().addRect(0, 0, 300, 300);
  target->sketch().closeFill();
  rt.stage().adopt(target);
  target->on(EventType::Tap, target.get(), &Counter::tapped);
  target->on(EventType::Click, target.get(), &Counter::clicked);

  rt.pointerDown(100, 100);
  for (size_t i = 0; i + 1 < t.path.size(); ++i) rt.pointerMove(t.path[i].x, t.path[i].y);
  rt.pointerUp(t.path.back().x, t.path.back().y);
  EXPECT_EQ(target->taps, t.tap ? 1 : 0);
  EXPECT_EQ(target->clicks, t.click ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TapTest,
    ::testing::Values(Travel{"still", 1, {{100, 100}}, true, true},
                      Travel{"just_inside", 1, {{108, 100}, {108, 100}}, true, true},
                      Travel{"just_outside", 1, {{108.5, 100}}, false, true},
                      Travel{"diagonal_outside", 1, {{106, 106}, {106, 106}}, false, true},
                      Travel{"out_and_back", 1, {{150, 100}, {100, 100}, {100, 100}}, false, true},
                      Travel{"long_swipe_on_it", 1, {{175, 175}, {250, 250}}, false, true},
                      Travel{"dense_screen_inside", 3, {{124, 100}}, true, true},
                      Travel{"dense_screen_outside", 3, {{124.5, 100}}, false, true},
                      Travel{"released_elsewhere", 1, {{400, 400}}, false, false}),
    [](const ::testing::TestParamInfo<Travel>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A hit area takes a finger where nothing is drawn; the clip and a child on top still win, and the
// object's bounds stay those of what it draws.
TEST(HitAreaTest, TakesAFingerWhereNothingIsDrawnWithoutGrowingTheBounds) {
  ClassRegistry classes;
  AssetLibrary assets{classes, "", "test.clip"};
  RecordingSound sound{nullptr};
  Runtime rt{assets, sound};
  auto button = std::make_shared<Counter>();
  button->setPosition(100, 100);
  button->sketch().fillColour(0x336699);
  button->sketch().addRect(-2, -20, 4, 40);  // a thin stroke
  button->sketch().closeFill();
  rt.stage().adopt(button);
  auto cover = std::make_shared<Counter>();
  cover->sketch().fillColour(0x993366);
  cover->sketch().addRect(125, 80, 20, 40);
  cover->sketch().closeFill();
  rt.stage().adopt(cover);
  EXPECT_EQ(rt.objectUnder({120, 100}), nullptr);
  button->setHitArea(Rect{-30, -30, 60, 60});
  EXPECT_EQ(rt.objectUnder({120, 100}), button.get());
  EXPECT_EQ(rt.objectUnder({75, 75}), button.get());
  EXPECT_EQ(rt.objectUnder({127, 100}), cover.get());  // on top of the hit area
  EXPECT_EQ(rt.objectUnder({131, 100}), cover.get());
  EXPECT_EQ(rt.objectUnder({69, 100}), nullptr);
  EXPECT_EQ(button->stageBounds(), (Rect{98, 80, 4, 40}));
  button->setClipRect(Rect{-30, -30, 40, 60});  // clipping cuts the hit area too
  EXPECT_EQ(rt.objectUnder({115, 100}), nullptr);
  button->setTakesInput(false);
  EXPECT_EQ(rt.objectUnder({90, 100}), nullptr);
}

}  // namespace
