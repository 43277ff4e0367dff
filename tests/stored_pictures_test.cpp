// The house as a player sees it, held by stored pictures: every view at the start of a game and with
// every door open, the title and the congratulations screen, at 800 x 480. A change that moves a copy,
// hides a socket or shows a code fails here with a picture of the difference written beside the shot.
// After a change that means to alter them: tools/store_pictures.sh writes them anew.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/AppRoot.h"
#include "state/MyVar.h"
#include "app/ScreenFlow.h"
#include "headless_game.h"
#include "play/PlayScreen.h"

namespace fs = std::filesystem;

namespace {

// A channel may differ this much before a pixel counts as changed (font hinting, rounding), and this
// many pixels may change before the picture does: far fewer than a moved copy or a shown digit.
constexpr int kChannelTolerance = 64;
constexpr int kPixelsAllowed = 120;

enum class HouseState { Start, AllOpen };

struct Shot {
  std::string name;      // the stored picture's name
  HouseState state;
  std::string view;      // a label of the play screen; "title" and "cong" for those screens
};

void PrintTo(const Shot& shot, std::ostream* os) { *os << shot.name; }

std::vector<Shot> everyShot() {
  std::vector<Shot> shots{{"title", HouseState::Start, "title"}, {"cong", HouseState::Start, "cong"}};
  std::vector<std::string> views{"main"};
  for (int k = 1; k <= 43; ++k) views.push_back("f" + std::to_string(k));
  for (auto state : {HouseState::Start, HouseState::AllOpen})
    for (auto& v : views) shots.push_back({(state == HouseState::Start ? "start_" : "open_") + v, state, v});
  return shots;
}

// Every door, lock, board and set as solved and open, nothing taken, no door closed again.
void openEverything(MyVar& record) {
  for (std::string_view name : MyVar::flagNames()) {
    bool keep = name == "IsClick" || name.ends_with("_Taken") || name.ends_with("_close") || name.ends_with("_again");
    if (!keep) *record.flag(name) = true;
  }
}

void settle(HeadlessGame& g) {
  for (int i = 0; i < 6; ++i) {
    g.host->advance(g.runtime().msToNextTick());
    g.host->drawFrame();
  }
}

struct Pixels {
  explicit Pixels(cairo_surface_t* s) : surface(s) {}
  ~Pixels() { cairo_surface_destroy(surface); }
  bool ok() const { return cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS; }
  int width() const { return cairo_image_surface_get_width(surface); }
  int height() const { return cairo_image_surface_get_height(surface); }
  uint32_t at(int x, int y) const {
    return reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface) +
                                             static_cast<size_t>(y) * cairo_image_surface_get_stride(surface))[x];
  }
  cairo_surface_t* surface;
};

std::string storedDir() { return std::string(STORED_PICTURES); }

class StoredPictureTest : public ::testing::TestWithParam<Shot> {};

TEST_P(StoredPictureTest, LooksAsStored) {
  const Shot& shot = GetParam();
  HeadlessGame g;
  ASSERT_TRUE(g.start());
  settle(g);
  auto* root = dynamic_cast<AppRoot*>(g.runtime().root());
  ASSERT_NE(root, nullptr);
  auto* flow = root->childAs<ScreenFlow>("gameAll");
  ASSERT_NE(flow, nullptr);
  if (shot.view != "title") {
    flow->skipFunc();
    settle(g);
    auto* screen = flow->childAs<PlayScreen>("games");
    ASSERT_NE(screen, nullptr);
    if (shot.view == "cong") {
      screen->callCong();
    } else {
      if (shot.state == HouseState::AllOpen) openEverything(myVar(g.runtime()));
      screen->showFrame(shot.view);
    }
    settle(g);
  }
  fs::path stored = fs::path(storedDir()) / (shot.name + ".png");
  fs::path outDir = fs::current_path() / "stored_pictures";
  fs::create_directories(outDir);
  fs::path shown = outDir / (shot.name + ".png");
  std::string error;
  ASSERT_TRUE(g.host->shot(shown.string(), &error)) << error;
  if (std::getenv("LATCHKEY_STORE_PICTURES")) {
    fs::copy_file(shown, stored, fs::copy_options::overwrite_existing);
    return;
  }
  Pixels want(cairo_image_surface_create_from_png(stored.c_str()));
  ASSERT_TRUE(want.ok()) << stored << " cannot be read; tools/store_pictures.sh makes it";
  Pixels got(cairo_image_surface_create_from_png(shown.c_str()));
  ASSERT_TRUE(got.ok());
  ASSERT_EQ(got.width(), want.width());
  ASSERT_EQ(got.height(), want.height());
  cairo_surface_t* diff = cairo_image_surface_create(CAIRO_FORMAT_RGB24, got.width(), got.height());
  int off = 0;
  for (int y = 0; y < got.height(); ++y) {
    auto* row = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(diff) +
                                            static_cast<size_t>(y) * cairo_image_surface_get_stride(diff));
    for (int x = 0; x < got.width(); ++x) {
      uint32_t p = got.at(x, y), q = want.at(x, y);
      int d = 0;
      for (int shift : {0, 8, 16}) d = std::max(d, std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)));
      // The difference in red over the stored picture dimmed to a third.
      uint32_t grey = (((q >> 16) & 0xFF) + ((q >> 8) & 0xFF) + (q & 0xFF)) / 9;
      row[x] = d > kChannelTolerance ? 0xFF0000 : (grey << 16 | grey << 8 | grey);
      if (d > kChannelTolerance) ++off;
    }
  }
  cairo_surface_mark_dirty(diff);
  fs::path diffPath = outDir / (shot.name + ".diff.png");
  if (off > kPixelsAllowed) cairo_surface_write_to_png(diff, diffPath.c_str());
  cairo_surface_destroy(diff);
  EXPECT_LE(off, kPixelsAllowed) << shot.name << ": " << off << " pixels differ from " << stored
                                 << "; shown: " << shown << ", difference: " << diffPath
                                 << ". If the change is meant, run tools/store_pictures.sh and look at the pictures.";
}

INSTANTIATE_TEST_SUITE_P(House, StoredPictureTest, ::testing::ValuesIn(everyShot()),
                         [](const ::testing::TestParamInfo<Shot>& info) { return info.param.name; });

}  // namespace
