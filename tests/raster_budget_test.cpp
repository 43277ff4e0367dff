// The raster budget follows the screen it is drawn for.
#include <gtest/gtest.h>

#include "raster_picture.h"

using namespace lk;

TEST(RasterBudgetTest, LimitFollowsTheScreenWithinItsBounds) {
  const size_t mb = size_t(1) << 20;
  struct {
    double w, h;
    size_t limit;
  } cases[] = {
      {2560, 1440, RasterBudget::kDefaultLimit},  // six screens would be 84 MB
      {1920, 1080, 6 * 4 * 1920 * 1080},
      {1280, 720, 6 * 4 * 1280 * 720},
      {800, 480, 16 * mb},                        // the least a few views need
      {0, 0, 16 * mb},
      {-5, 100, 16 * mb},
  };
  for (const auto& c : cases) EXPECT_EQ(RasterBudget::limitForScreen(c.w, c.h), c.limit) << c.w << " x " << c.h;
  // The reader's budget takes the screen's limit, and the stage tells it its size.
  SvgPictureReader reader;
  reader.screenResized(1280, 720);
  EXPECT_EQ(reader.budget()->limit(), size_t(6 * 4 * 1280 * 720));
}
