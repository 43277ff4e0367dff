// librsvg started on a thread of its own while the game starts.
#include <gtest/gtest.h>
#include <librsvg/rsvg.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "svg_raster.h"
#include "svg_start.h"

using namespace lk;

namespace {

long threadsNow() {
  return std::distance(std::filesystem::directory_iterator("/proc/self/task"), std::filesystem::directory_iterator{});
}

}  // namespace

// Pictures opened on several threads while the start is under way wait for it and are read whole;
// its thread ends with the run that started it, as the process's exit handlers would otherwise free
// librsvg's shared state under it.
TEST(SvgStartTest, PicturesOpenedWhileLibrsvgStartsAreReadAndItsThreadEndsWithTheRun) {
  auto dir = std::filesystem::temp_directory_path() / ("lk_svg_start_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "plate.svg").string();
  std::ofstream(path) << R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="120" height="40"><defs>
    <linearGradient id="g"><stop offset="0" stop-color="#c84"/><stop offset="1" stop-color="#248"/></linearGradient>
    </defs><rect width="120" height="40" rx="8" fill="url(#g)"/></svg>)svg";
  const long before = threadsNow();
  std::vector<double> widths(4, 0), heights(4, 0);
  {
    SvgLoading loading = startLoadingSvg();
    std::vector<std::thread> readers;
    for (size_t i = 0; i < widths.size(); ++i)
      readers.emplace_back([&, i] {
        std::string why;
        RsvgHandle* svg = openSvgFile(path, &why);
        ASSERT_NE(svg, nullptr) << why;
        rsvg_handle_get_intrinsic_size_in_pixels(svg, &widths[i], &heights[i]);
        g_object_unref(svg);
      });
    for (std::thread& t : readers) t.join();
  }
  EXPECT_EQ(threadsNow(), before);
  for (size_t i = 0; i < widths.size(); ++i) {
    EXPECT_EQ(widths[i], 120);
    EXPECT_EQ(heights[i], 40);
  }
  std::string why;
  EXPECT_EQ(openSvgFile((dir / "none.svg").string(), &why), nullptr);  // no start under way: no wait
  EXPECT_FALSE(why.empty());
  std::filesystem::remove_all(dir);
}
