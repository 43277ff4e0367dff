// The pictures a view one step away will show are made ahead: those of its timeline, and those its
// clips' classes paint with in code.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/AppRoot.h"
#include "app/ScreenFlow.h"
#include "class_registry.h"
#include "headless_game.h"
#include "play/PlayScreen.h"
#include "raster_picture.h"
#include "runtime.h"

using namespace lk;

namespace {

class Painter : public Clip {
 public:
  static void describe(ClassSpec<Painter>& c) { c.paintsWith("fill"); }
};

struct RecordingReader : SvgPictureReader {
  void prepareAhead(std::vector<PictureAhead> pictures) override {
    asked.clear();
    for (const PictureAhead& p : pictures) asked.push_back({p.asset->name(), p.sx});
    SvgPictureReader::prepareAhead(std::move(pictures));
  }
  std::vector<std::pair<std::string, double>> asked;
};

TEST(AheadPicturesTest, AClassesOwnPicturesAreMadeAheadAtItsClipsScale) {
  auto dir = std::filesystem::temp_directory_path() / ("lk_ahead_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "pictures");
  for (const char* name : {"room", "fill"})
    std::ofstream(dir / "pictures" / (std::string(name) + ".svg"))
        << R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10"><rect width="20" height="10"/></svg>)";
  ClassRegistry classes;
  classes.add<Painter>("Painter");
  AssetLibrary assets(classes, R"(
clip views
frames 2
label 1 here
label 2 there
child picture bg src=room frames=2
child clip board src=board frames=2 scaleX=3 scaleY=3

clip board
class Painter
)",
                      "ahead.clip", dir.string());
  auto reader = std::make_shared<RecordingReader>();
  assets.setPictureReader(reader);
  RecordingSound sound{nullptr};
  Runtime rt(assets, sound);
  Clip* views = rt.start("views");
  ASSERT_NE(views, nullptr);
  views->stop();
  rt.prepareFramesAhead(*views, {"there"});
  using Asked = std::pair<std::string, double>;
  EXPECT_EQ(reader->asked, (std::vector<Asked>{{"room", 1}, {"fill", 3}}));
  std::filesystem::remove_all(dir);
}

TEST(AheadPicturesTest, AClipStandingOnTheFrameCountsWithTheFrameItsClassGoesTo) {
  auto dir = std::filesystem::temp_directory_path() / ("lk_ahead_nested_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "pictures");
  for (const char* name : {"bar", "room", "attic"})
    std::ofstream(dir / "pictures" / (std::string(name) + ".svg"))
        << R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10"><rect width="20" height="10"/></svg>)";
  ClassRegistry classes;
  AssetLibrary assets(classes, R"(
clip screens
frames 2
label 1 intro
label 2 game
child clip house src=house frames=2 scale=2

clip house
frames 3
label 2 main
label 3 up
child picture _ src=bar
child picture _ src=room frames=2
child picture _ src=attic frames=3
)",
                      "nested.clip", dir.string());
  auto reader = std::make_shared<RecordingReader>();
  assets.setPictureReader(reader);
  RecordingSound sound{nullptr};
  Runtime rt(assets, sound);
  Clip* screens = rt.start("screens");
  ASSERT_NE(screens, nullptr);
  screens->stop();
  using Asked = std::pair<std::string, double>;
  rt.prepareFramesAhead(*screens, {"game"});
  EXPECT_EQ(reader->asked, (std::vector<Asked>{{"bar", 2}}));  // its first frame
  rt.prepareFramesAhead(*screens, {"game"}, "main");
  EXPECT_EQ(reader->asked, (std::vector<Asked>{{"bar", 2}, {"room", 2}}));
  rt.prepareFramesAhead(*screens, {"game"}, "nowhere");
  EXPECT_EQ(reader->asked, (std::vector<Asked>{{"bar", 2}}));
  std::filesystem::remove_all(dir);
}

}  // namespace

// A step to a view asks for the pictures around it once the frame that shows the view is drawn:
// reading them (parsing every file of the views around) is no part of the step itself.
TEST(AheadPicturesTest, AStepAsksForThePicturesAroundItOnlyAfterItsFrame) {
  HeadlessGame g;
  auto reader = std::make_shared<RecordingReader>();
  g.assets->setPictureReader(reader);
  ASSERT_TRUE(g.start());
  auto* flow = dynamic_cast<AppRoot*>(g.runtime().root())->childAs<ScreenFlow>("gameAll");
  flow->skipFunc();
  for (int i = 0; i < 4; ++i) {
    g.host->advance(g.runtime().msToNextTick());
    g.host->drawFrame();
  }
  PlayScreen* screen = flow->childAs<PlayScreen>("games");
  ASSERT_NE(screen, nullptr);
  // Two steps in one tick: only the last view's surroundings are asked for, once.
  reader->asked = {{"none yet", 0}};
  screen->showFrame("f1");
  screen->showFrame("f2");
  g.host->drawFrame();
  using Asked = std::pair<std::string, double>;
  EXPECT_EQ(reader->asked, (std::vector<Asked>{{"none yet", 0}}));
  g.host->advance(g.runtime().msToNextTick());
  std::vector<std::string> names;
  for (const Asked& a : reader->asked) names.push_back(a.first);
  // The rooms on either side of the second.
  int rooms = 0;
  for (const std::string& side : screen->viewsOneStepFrom("f2"))
    if (side == "f1" || side == "f3") {
      ++rooms;
      EXPECT_NE(std::find(names.begin(), names.end(), "view_" + side), names.end()) << side;
    }
  EXPECT_GT(rooms, 0);
  EXPECT_EQ(std::find(names.begin(), names.end(), "none yet"), names.end());
}

// Each tap of the title and the intro leads to a screen whose pictures were made while the one before
// it showed, asked for after that one's frame (parsing them is no part of the frame).
TEST(AheadPicturesTest, TheTitleAndTheIntroAskForTheNextScreensPicturesAfterTheirFrames) {
  HeadlessGame g;
  auto reader = std::make_shared<RecordingReader>();
  g.assets->setPictureReader(reader);
  ASSERT_TRUE(g.start());
  auto* flow = dynamic_cast<AppRoot*>(g.runtime().root())->childAs<ScreenFlow>("gameAll");
  auto names = [&] {
    std::vector<std::string> out;
    for (const auto& a : reader->asked) out.push_back(a.first);
    return out;
  };
  auto has = [](const std::vector<std::string>& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
  };
  // A little past each tick, as a script's wait or the window's clock goes: the title's frame is drawn
  // after the advance that showed it, which must not have read the next screen's pictures first.
  for (int i = 0; i < 10 && flow->shownLabel() != "start"; ++i) g.host->advance(g.runtime().msToNextTick() + 1);
  ASSERT_EQ(flow->shownLabel(), "start");
  EXPECT_FALSE(has(names(), "how_bg"));
  g.host->drawFrame();  // the title
  g.host->advance(g.runtime().msToNextTick());
  EXPECT_TRUE(has(names(), "how_bg"));
  EXPECT_FALSE(has(names(), "title_bg"));  // shown already

  flow->playbtnfn();
  reader->asked = {{"none yet", 0}};
  g.host->drawFrame();  // the intro
  EXPECT_EQ(names(), std::vector<std::string>{"none yet"});
  g.host->advance(g.runtime().msToNextTick());
  std::vector<std::string> game = names();
  EXPECT_FALSE(has(game, "none yet"));
  EXPECT_FALSE(has(game, "how_bg"));
  EXPECT_FALSE(game.empty());
}

// The title's pictures, drawn on other threads while the game prepares and its root starts, give the
// first frame the very pixels it has when it draws them itself, at the design size and stretched.
TEST(AheadPicturesTest, TheTitleDrawnWhileTheGameStartsIsTheTitleItsFrameDraws) {
  struct Frame {
    std::vector<unsigned char> pixels;
    size_t madeAhead = 0;
  };
  auto firstFrame = [](bool ahead, int width, int height) {
    GameSetup game = gameSetup(GAME_ASSETS);
    if (!ahead) game.prepareFirstScreen = nullptr;
    ClassRegistry classes;
    game.registerClasses(classes);
    AssetLibrary assets(GAME_ASSETS, classes);
    HeadlessHost host(assets, width, height);
    HostOptions options;
    options.headless = true;
    options.assets = GAME_ASSETS;
    Frame out;
    EXPECT_TRUE(prepareGame(game, host.runtime(), options));
    auto& reader = dynamic_cast<SvgPictureReader&>(assets.pictureReader());
    reader.ahead().waitIdle();  // however slow the machine, the frame finds them all made
    out.madeAhead = reader.ahead().made();
    EXPECT_NE(host.runtime().start(game.rootDefinition), nullptr);
    host.runtime().advance(1000.0 / kFrameRate);  // on to the title, as a launch shows it
    auto* flow = dynamic_cast<AppRoot*>(host.runtime().root())->childAs<ScreenFlow>("gameAll");
    EXPECT_EQ(flow->shownLabel(), "start");
    cairo_surface_t* frame = host.frame();
    if (!frame) return out;
    const unsigned char* data = cairo_image_surface_get_data(frame);
    out.pixels.assign(data, data + size_t(cairo_image_surface_get_stride(frame)) * cairo_image_surface_get_height(frame));
    return out;
  };
  for (auto [width, height] : {std::pair{800, 480}, std::pair{1280, 600}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    Frame drawnAhead = firstFrame(true, width, height), drawnInFrame = firstFrame(false, width, height);
    EXPECT_GE(drawnAhead.madeAhead, 5u);  // the background, the sign and the three buttons
    EXPECT_EQ(drawnInFrame.madeAhead, 0u);  // nothing before the root starts
    ASSERT_FALSE(drawnAhead.pixels.empty());
    EXPECT_TRUE(drawnAhead.pixels == drawnInFrame.pixels);
  }
}
