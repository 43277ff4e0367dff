// The walkthrough overlay and its libmpv player, with a two-second fixture video of one colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <utility>

#include <unistd.h>

#include "app/AppRoot.h"
#include "app/GameClasses.h"
#include "app/ScreenFlow.h"
#include "state/Settings.h"
#include "headless_host.h"
#include "online/WalkthroughPlayer.h"
#include "play/PlayScreen.h"
#include "video_player.h"

namespace {

namespace fs = std::filesystem;

struct Game {
  lk::ClassRegistry classes;
  std::unique_ptr<lk::AssetLibrary> assets;
  std::unique_ptr<lk::HeadlessHost> host;
  AppRoot* root = nullptr;

  explicit Game(const std::string& video, const std::string& library = "") {
    registerGameClasses(classes);
    assets = std::make_unique<lk::AssetLibrary>(GAME_ASSETS, classes);
    host = std::make_unique<lk::HeadlessHost>(*assets);
    lk::Runtime& rt = host->runtime();
    auto settings = std::make_shared<Settings>();
    settings->walkthroughVideo = video;
    rt.provide(settings);
    rt.provide(std::make_shared<lk::VideoConfig>(lk::VideoConfig{.audio = false, .waitPerTickMs = 20, .library = library}));
    root = dynamic_cast<AppRoot*>(rt.start("AppRoot"));
    host->advance(100);
    flow().showFrame("game");
    host->advance(50);
  }
  lk::Runtime& rt() { return host->runtime(); }
  ScreenFlow& flow() { return *root->childAs<ScreenFlow>("gameAll"); }
  PlayScreen& screen() { return *flow().childAs<PlayScreen>("games"); }
  WalkthroughPlayer& overlay() { return *screen().childAs<WalkthroughPlayer>("wthrough1"); }
  lk::VideoPlayer& player() { return *overlay().my_player; }
  lk::DisplayObject* closeButton() { return overlay().child("wclsBtn"); }
  void tap(lk::DisplayObject* o) {
    ASSERT_NE(o, nullptr);
    lk::Point p = o->stageBounds().centre();
    tapAt(p.x, p.y);
  }
  void tapAt(double x, double y) {
    rt().pointerDown(x, y);
    rt().pointerUp(x, y);
  }
  // The help menu, from which the overlay is opened: the video starts loading here.
  void helpMenu() {
    if (!screen().child("HelpMc")->visible()) tap(screen().descendant("speedControl.helpBut"));
  }
  void open() {
    helpMenu();
    tap(screen().descendant("HelpMc.wthrwMc"));
  }
  void loadAndWait() {
    helpMenu();
    ASSERT_TRUE(waitFor([&] { return overlay().ready(); }));
  }
  bool waitFor(const std::function<bool()>& done, int seconds = 10) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done() && std::chrono::steady_clock::now() < until) host->advance(34);
    return done();
  }
  bool shown(lk::DisplayObject* o) {
    for (; o; o = o->parent())
      if (!o->visible()) return false;
    return true;
  }
};

TEST(WalkthroughTest, ThePlayScreenLoadsNoVideoUntilTheHelpMenuOpens) {
  Game game(FIXTURE_VIDEO);
  game.host->advance(1000);
  EXPECT_EQ(game.player().state(), lk::VideoPlayer::State::Idle);
  EXPECT_FALSE(game.flow().walkLoaded);
  auto threads = [] { return std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator()); };
  auto before = threads();
  game.helpMenu();
  EXPECT_EQ(game.player().state(), lk::VideoPlayer::State::Loading);
  ASSERT_TRUE(game.waitFor([&] { return game.overlay().ready(); }));
  EXPECT_TRUE(game.flow().walkLoaded);
  EXPECT_GT(threads(), before);  // mpv's own, started only now
  // Closing the menu and opening it again loads nothing anew.
  game.tap(game.screen().descendant("HelpMc.clsBtn"));
  game.helpMenu();
  EXPECT_TRUE(game.overlay().ready());
  EXPECT_EQ(game.player().state(), lk::VideoPlayer::State::Paused);
}

TEST(WalkthroughTest, ReadyWhileHiddenCuesSecondOnePausedAndDrawsOneFrame) {
  Game game(FIXTURE_VIDEO);
  EXPECT_FALSE(game.flow().walkLoaded);
  game.helpMenu();
  ASSERT_TRUE(game.waitFor([&] { return game.overlay().ready(); }));
  EXPECT_TRUE(game.flow().walkLoaded);
  EXPECT_EQ(game.player().state(), lk::VideoPlayer::State::Paused);
  EXPECT_NEAR(game.player().position(), 1.0, 0.15);
  EXPECT_NEAR(game.player().duration(), 2.0, 0.15);
  EXPECT_EQ(game.player().width(), 650);
  EXPECT_EQ(game.player().height(), 450);
  EXPECT_EQ(game.player().decodedSize().width, 160);  // the video's own size, whatever it is drawn at
  EXPECT_EQ(game.player().decodedSize().height, 112);
  // Hidden, only the cued frame is drawn; then the idle player lets the game sleep.
  game.host->advance(500);
  EXPECT_EQ(game.player().framesDrawn(), 1u);
  EXPECT_FALSE(game.rt().needsTicks());

  game.open();
  EXPECT_TRUE(game.shown(game.closeButton()));
  ASSERT_TRUE(game.waitFor([&] { return game.player().framesDrawn() > 0; }));
  // The video's own colour, #D04020, fills the picture.
  uint32_t rgb = *game.host->pixel(400, 200, nullptr);
  for (int shift : {16, 8, 0})
    EXPECT_NEAR(static_cast<int>((rgb >> shift) & 255), (0xD04020 >> shift) & 255, 6) << std::hex << rgb;
  // Once the paused picture has settled, redraws of the stage convert nothing again.
  game.host->advance(300);
  uint64_t drawn = game.player().framesDrawn();
  for (int i = 0; i < 5; ++i) {
    game.host->advance(34);
    (void)game.host->pixel(10, 10, nullptr);
  }
  EXPECT_EQ(game.player().framesDrawn(), drawn);
}

TEST(WalkthroughTest, TheCloseButtonAppearsWhenThePlayerBecomesReadyWhileOpen) {
  Game game(FIXTURE_VIDEO);
  game.open();  // at once, before the player is ready
  EXPECT_TRUE(game.overlay().visible());
  EXPECT_FALSE(game.shown(game.closeButton()));
  ASSERT_TRUE(game.waitFor([&] { return game.overlay().ready(); }));
  EXPECT_TRUE(game.shown(game.closeButton()));
  EXPECT_TRUE(game.shown(game.overlay().child("controls")));
}

TEST(WalkthroughTest, PlayPauseSeekAndCloseThenReopenAtSecondOnePaused) {
  Game game(FIXTURE_VIDEO);
  game.loadAndWait();
  game.open();
  EXPECT_TRUE(game.root->wthrw);
  game.tap(game.overlay().descendant("controls.playBtn"));
  EXPECT_TRUE(game.overlay().playing());
  EXPECT_EQ(dynamic_cast<lk::Clip*>(game.overlay().descendant("controls.playBtn"))->shownLabel(), "pause");
  ASSERT_TRUE(game.waitFor([&] { return game.player().position() > 1.3; }));
  // A tap on the picture pauses.
  game.tapAt(400, 200);
  EXPECT_FALSE(game.overlay().playing());
  double at = game.player().position();
  game.host->advance(300);
  EXPECT_NEAR(game.player().position(), at, 0.05);

  // A press on the seek bar a quarter along seeks to a quarter of the video.
  lk::DisplayObject* bar = game.overlay().descendant("controls.seekBar");
  lk::Point quarter = bar->toStage({110, 6});
  game.tapAt(quarter.x, quarter.y);
  ASSERT_TRUE(game.waitFor([&] { return !game.player().seeking(); }));
  EXPECT_NEAR(game.player().position(), 0.5, 0.12);
  EXPECT_EQ(dynamic_cast<lk::TextBox*>(game.overlay().descendant("controls.timeTxt"))->text(), "0:00 / 0:02");

  // Playing again, then closed: the music returns and the video waits at second 1, paused.
  game.tap(game.overlay().descendant("controls.playBtn"));
  EXPECT_TRUE(game.overlay().playing());
  game.tap(game.closeButton());
  EXPECT_FALSE(game.overlay().visible());
  EXPECT_FALSE(game.root->wthrw);
  EXPECT_FALSE(game.overlay().playing());
  ASSERT_TRUE(game.waitFor([&] { return !game.player().seeking(); }));
  game.open();
  game.host->advance(200);
  EXPECT_FALSE(game.overlay().playing());
  EXPECT_NEAR(game.player().position(), 1.0, 0.12);
}

TEST(WalkthroughTest, APlayingVideoDrawsNoFramesWhileHidden) {
  Game game(FIXTURE_VIDEO);
  game.loadAndWait();
  game.host->advance(200);
  uint64_t drawn = game.player().framesDrawn();
  game.overlay().playPauseFun();  // no control can do this while hidden; the player still holds back
  ASSERT_TRUE(game.waitFor([&] { return game.player().position() > 1.5; }));
  EXPECT_EQ(game.player().framesDrawn(), drawn);
}

TEST(WalkthroughTest, PlayingToTheEndStopsAndPlayStartsOver) {
  Game game(FIXTURE_VIDEO);
  game.loadAndWait();
  game.open();
  game.overlay().playPauseFun();
  ASSERT_TRUE(game.waitFor([&] { return game.player().state() == lk::VideoPlayer::State::Ended; }));
  EXPECT_FALSE(game.overlay().playing());
  game.overlay().playPauseFun();
  EXPECT_TRUE(game.overlay().playing());
  ASSERT_TRUE(game.waitFor([&] { return !game.player().seeking(); }));
  EXPECT_LT(game.player().position(), 1.0);
}

TEST(WalkthroughTest, WithoutTheVideoTheOverlayOpensEmptyAndTheBackKeyClosesIt) {
  for (std::string video : {std::string(FIXTURE_VIDEO) + ".missing", std::string(""),
                            std::string(GAME_ASSETS) + "/settings.txt"}) {
    SCOPED_TRACE(video);
    Game game(video);
    game.helpMenu();
    game.host->advance(1000);
    EXPECT_FALSE(game.overlay().ready());
    EXPECT_FALSE(game.flow().walkLoaded);
    game.open();
    EXPECT_TRUE(game.overlay().visible());
    EXPECT_FALSE(game.shown(game.closeButton()));
    EXPECT_FALSE(game.shown(game.overlay().child("controls")));
    game.overlay().delVideoFun();  // does nothing
    game.rt().key(lk::EventType::BackKey);
    EXPECT_FALSE(game.overlay().visible());
    EXPECT_FALSE(game.root->wthrw);
    EXPECT_FALSE(game.flow().Pause);
    EXPECT_FALSE(game.flow().child("exitBg")->visible());
  }
}

TEST(WalkthroughTest, WithoutLibmpvTheVideoFailsAndTheOverlayOpensEmpty) {
  Game game(FIXTURE_VIDEO, "libmpv-that-is-not-there.so.9");
  game.helpMenu();
  game.host->advance(1000);
  EXPECT_EQ(game.player().state(), lk::VideoPlayer::State::Failed);
  EXPECT_FALSE(game.overlay().ready());
  EXPECT_FALSE(game.flow().walkLoaded);
  game.open();
  EXPECT_TRUE(game.overlay().visible());
  EXPECT_FALSE(game.shown(game.closeButton()));
  game.player().play();  // nothing to play: no crash, still failed
  game.player().seek(1);
  EXPECT_EQ(game.player().state(), lk::VideoPlayer::State::Failed);
  game.rt().key(lk::EventType::BackKey);
  EXPECT_FALSE(game.overlay().visible());
}

// The oversized raw stream rewritten: its header (bytes 12 to 15: width and height) claims 160 x 112
// while its frame is 8000 x 8000, and with `zeroFrames` each frame's data (after its 12-byte header)
// is zeroed too, so that nothing in it decodes at any size. Named after this process, since the
// tests run side by side, and removed with it.
struct LyingStream {
  fs::path path;
  LyingStream(const std::string& name, bool zeroFrames) {
    std::ifstream in(HUGE_VIDEO_IVF, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() <= 32) return;
    bytes.replace(12, 4, std::string("\xa0\x00\x70\x00", 4));
    for (size_t at = 32; zeroFrames && at + 12 <= bytes.size();) {
      size_t size = 0;
      for (int i = 3; i >= 0; --i) size = size << 8 | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
      size = std::min(size, bytes.size() - at - 12);
      bytes.replace(at + 12, size, size, '\0');
      at += 12 + size;
    }
    path = fs::path(testing::TempDir()) / (name + "_" + std::to_string(::getpid()) + ".ivf");
    std::ofstream(path, std::ios::binary) << bytes;
  }
  ~LyingStream() {
    std::error_code ec;
    if (!path.empty()) fs::remove(path, ec);
  }
};

// A video's size is input: one 8000 x 8000 frame fits in 100 KB and takes hundreds of MB to decode.
// Whether the file says so, lies about it, or holds nothing that decodes, no picture can be shown:
// the overlay ends as it does for a video that cannot be opened, not ready over a blank picture.
TEST(WalkthroughTest, AVideoWithNoPictureToShowFailsAndTheOverlayOpensEmpty) {
  LyingStream lying("lying_walkthrough", false), undecodable("undecodable_walkthrough", true);
  const std::pair<const char*, fs::path> cases[] = {
      {"says it is larger than the cap", HUGE_VIDEO_WEBM},
      {"frames larger than the file claims", lying.path},
      {"frames that do not decode", undecodable.path},
  };
  for (const auto& [what, video] : cases) {
    SCOPED_TRACE(what);
    ASSERT_FALSE(video.empty());
    Game game(video.string());
    game.helpMenu();
    ASSERT_TRUE(game.waitFor([&] { return game.player().state() != lk::VideoPlayer::State::Loading; }));
    game.host->advance(300);
    EXPECT_EQ(game.player().state(), lk::VideoPlayer::State::Failed);
    EXPECT_FALSE(game.overlay().ready());
    EXPECT_EQ(game.player().decodedSize().width, 0);
    EXPECT_EQ(game.player().framesDrawn(), 0u);
    EXPECT_FALSE(game.flow().walkLoaded);
    EXPECT_FALSE(game.rt().needsTicks());  // nothing left under way: the failed player lets the game sleep
    game.open();
    EXPECT_FALSE(game.shown(game.closeButton()));
    EXPECT_FALSE(game.shown(game.overlay().child("controls")));
    game.overlay().playPauseFun();  // nothing to play: no crash, still failed
    game.host->advance(100);
    EXPECT_EQ(game.player().state(), lk::VideoPlayer::State::Failed);
    game.rt().key(lk::EventType::BackKey);
    EXPECT_FALSE(game.overlay().visible());
  }
}

TEST(WalkthroughTest, FramesLargerThanTheirFileClaimsAreNotDecoded) {
  LyingStream lying("lying_walkthrough", false);
  ASSERT_FALSE(lying.path.empty());

  Game game(lying.path.string());
  game.helpMenu();
  ASSERT_TRUE(game.waitFor([&] { return game.player().state() != lk::VideoPlayer::State::Loading; }));
  game.host->advance(300);
  lk::VideoPlayer::FrameSize decoded = game.player().decodedSize();
  EXPECT_LE(decoded.width * decoded.height, lk::VideoPlayer::kMaxPixels) << decoded.width << "x" << decoded.height;
}

TEST(WalkthroughTest, TwoGamesInARowEachLoadTheirOwnPlayer) {
  Game game(FIXTURE_VIDEO);
  game.loadAndWait();
  game.screen().callCong();
  game.flow().showFrame("start");
  EXPECT_FALSE(game.flow().walkLoaded);
  game.flow().showFrame("game");
  game.host->advance(1);
  game.helpMenu();
  EXPECT_FALSE(game.overlay().ready());  // a player of its own, still loading
  EXPECT_FALSE(game.flow().walkLoaded);
  ASSERT_TRUE(game.waitFor([&] { return game.overlay().ready(); }));
  EXPECT_TRUE(game.flow().walkLoaded);
}

}  // namespace
