// Where the window starts fullscreen with a finger as its input, and where it is a window as asked.
#include "screen_fit.h"

#include <gtest/gtest.h>

#include <string>

#include "host.h"

namespace lk {
namespace {

// Checks the start-up choice in two halves: rows of screen sizes and requests go through
// fitToScreen and are compared with the expected pair, and parseHostOptions is run with and
// without --fullscreen.
struct Case {
  const char* what;
  int usableWidth, usableHeight;
  bool askedFullscreen, askedTouch;
  bool fullscreen, touch;
};

TEST(ScreenFit, ASmallScreenGetsTheWholeScreenAndFingers) {
  // The limit is inclusive and either side alone can break it: 800x480 stays a window, while
  // 799x600 and 1024x479 both turn on fullscreen and touch. On a large screen each request sets
  // only its own result, and a size of 0x0 counts as unknown, not as small.
  const Case cases[] = {
      {"a desktop", 1920, 1040, false, false, false, false},
      {"a screen that just holds the window", 800, 480, false, false, false, false},
      {"a Linux phone, upright", 360, 720, false, false, true, true},
      {"a Linux phone on its side, under the top bar", 720, 328, false, false, true, true},
      {"a screen one unit too narrow", 799, 600, false, false, true, true},
      {"a screen one unit too low", 1024, 479, false, false, true, true},
      {"--fullscreen on a desktop", 1920, 1040, true, false, true, false},
      {"--touch on a desktop", 1920, 1040, false, true, false, true},
      {"a screen that does not say its size", 0, 0, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScreenFit fit = fitToScreen(800, 480, c.usableWidth, c.usableHeight, c.askedFullscreen, c.askedTouch);
    EXPECT_EQ(fit.fullscreen, c.fullscreen);
    EXPECT_EQ(fit.touch, c.touch);
  }
}

TEST(ScreenFit, FullscreenIsAnOption) {
  std::string error;
  auto options = parseHostOptions({"--fullscreen"}, &error);
  ASSERT_TRUE(options) << error;
  EXPECT_TRUE(options->fullscreen);
  // An empty argument list must still parse, with fullscreen off by default.
  options = parseHostOptions({}, &error);
  ASSERT_TRUE(options) << error;
  EXPECT_FALSE(options->fullscreen);
}

}  // namespace
}  // namespace lk
