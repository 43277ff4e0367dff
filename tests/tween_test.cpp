// The tween replacement rule: a new tween of a property takes that property over from the tween that
// runs it on the same target; everything else of the older tween goes on, and it completes only if
// it still drives something.
#include <gtest/gtest.h>

#include <ostream>

#include <memory>

#include "display_object.h"
#include "scheduler.h"

namespace {

constexpr int64_t kUs = 1000000;

struct ReplaceCase {
  const char* name;
  lk::TweenTo second;  // started half way through the first, x 0 -> 100 and y 0 -> 200 over 1 s
  bool otherTarget;
  double x, y, alpha;  // of the first tween's target, a quarter second later
  bool firstCompletes;
};

// Named in test names by what it holds, not by its bytes.
void PrintTo(const ReplaceCase& c, std::ostream* os) {
  *os << c.name;
}

class TweenReplaceTest : public testing::TestWithParam<ReplaceCase> {};

TEST_P(TweenReplaceTest, ANewTweenTakesOverOnlyTheSamePropertiesOfTheSameTarget) {
  const ReplaceCase& c = GetParam();
  auto a = std::make_shared<lk::Group>();
  auto b = std::make_shared<lk::Group>();
  lk::Tweens tweens;
  int firstDone = 0, secondDone = 0;
  tweens.to(a.get(), 1, lk::TweenTo{.x = 100, .y = 200}, lk::Easing::Linear, 0, [&] { ++firstDone; });
  tweens.update(0);
  tweens.update(kUs / 2);
  ASSERT_DOUBLE_EQ(a->x(), 50);
  tweens.to(c.otherTarget ? b.get() : a.get(), 0.5, c.second, lk::Easing::Linear, 0, [&] { ++secondDone; });
  tweens.update(kUs * 3 / 4);
  EXPECT_DOUBLE_EQ(a->x(), c.x);
  EXPECT_DOUBLE_EQ(a->y(), c.y);
  EXPECT_DOUBLE_EQ(a->alpha(), c.alpha);
  tweens.update(kUs);
  EXPECT_EQ(firstDone, c.firstCompletes ? 1 : 0);
  EXPECT_EQ(secondDone, 1);
  EXPECT_FALSE(tweens.any());
  tweens.update(2 * kUs);  // nothing runs twice
  EXPECT_EQ(firstDone + secondDone, c.firstCompletes ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TweenReplaceTest,
    testing::Values(
        // x from 50 halfway to 0; y goes on from the first.
        ReplaceCase{"OneOfTwoProperties", lk::TweenTo{.x = 0}, false, 25, 150, 1, true},
        // Both taken over: the first has nothing left and never completes.
        ReplaceCase{"EveryProperty", lk::TweenTo{.x = 0, .y = 0}, false, 25, 50, 1, false},
        ReplaceCase{"ADifferentProperty", lk::TweenTo{.alpha = 0}, false, 75, 150, 0.5, true},
        ReplaceCase{"ADifferentTarget", lk::TweenTo{.x = 0}, true, 75, 150, 1, true}),
    [](const testing::TestParamInfo<ReplaceCase>& info) { return std::string(info.param.name); });

}  // namespace
