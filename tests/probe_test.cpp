// The connectivity probe against a small HTTP server on loopback, and the rating prompt it enables.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "app/AppRoot.h"
#include "app/GameClasses.h"
#include "app/ScreenFlow.h"
#include "state/Settings.h"
#include "headless_host.h"
#include "loopback_server.h"
#include "online/RatingPrompt.h"

namespace {

// One headless game wired to a given loopback port. Members are destroyed in reverse order, so the
// host goes before the asset library it was built on, and that before the class registry.
struct Game {
  lk::ClassRegistry classes;
  std::unique_ptr<lk::AssetLibrary> assets;
  std::unique_ptr<lk::HeadlessHost> host;
  AppRoot* root = nullptr;
  lk::RatingPrompt* prompt = nullptr;

  explicit Game(int port) {
    registerGameClasses(classes);
    assets = std::make_unique<lk::AssetLibrary>(GAME_ASSETS, classes);
    host = std::make_unique<lk::HeadlessHost>(*assets);
    lk::Runtime& rt = host->runtime();
    // The settings and the rating service are provided before AppRoot starts, because the probe is
    // already pending once start-up returns and has to find the loopback address by then.
    auto settings = std::make_shared<Settings>();
    settings->webServer = "http://127.0.0.1:" + std::to_string(port);
    settings->ratingPage = "https://store.example/rate";
    rt.provide(settings);
    auto service = std::make_shared<lk::RatingPrompt>(rt, settings->ratingPage, "");
    // The runtime takes over the shared pointer below; this plain pointer lets the tests look at
    // the service and is good only while the host lives.
    prompt = service.get();
    rt.provide(service);
    root = dynamic_cast<AppRoot*>(rt.start("AppRoot"));
  }
  ScreenFlow& flow() { return *root->childAs<ScreenFlow>("gameAll"); }
  // Plays on until the probe has an answer, or gives up after a few real seconds.
  void waitForProbe() {
    // The limit is real time, while advance moves the game's clock by 50 ms a turn. On giving up,
    // netStatus is still 0, so the caller's next expectation reports it.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (root->netStatus == 0 && std::chrono::steady_clock::now() < until) host->advance(50);
  }
  // Presses and releases at the centre of the object's stage area. The runtime decides what lies
  // under that point, so a covered object does not get the tap. The object must not be null.
  void tap(lk::DisplayObject* o) {
    lk::Point p = o->stageBounds().centre();
    host->runtime().pointerDown(p.x, p.y);
    host->runtime().pointerUp(p.x, p.y);
  }
};

// netStatus goes from 0 (pending) to 1 (answered). The server address here has no trailing slash,
// and the request line shows the gateway path joined to it.
TEST(ProbeTest, AnAnswerMeansReachedAndSetsUpThePrompt) {
  OneShotServer server("hello", 0);
  Game game(server.port());
  EXPECT_EQ(game.root->netStatus, 0);  // pending right after start-up
  game.waitForProbe();
  EXPECT_EQ(game.root->netStatus, 1);
  EXPECT_EQ(server.requestLine(), "GET /amfphp/gateway.php HTTP/1.1");
  EXPECT_TRUE(game.prompt->created());
}

TEST(ProbeTest, AnEmptyAnswerStillCountsAsReached) {
  OneShotServer server("", 0);
  Game game(server.port());
  game.waitForProbe();
  EXPECT_EQ(game.root->netStatus, 1);
}

// A refused connection ends in netStatus 2. The prompt is then never created, and a tap on the
// rate button opens no page.
TEST(ProbeTest, NothingListeningMeansFailedAndTheRatingFeaturesStayInert) {
  Game game(closedPort());
  game.waitForProbe();
  EXPECT_EQ(game.root->netStatus, 2);
  EXPECT_FALSE(game.prompt->created());
  game.host->advance(100);
  game.tap(game.flow().child("wmc"));
  EXPECT_TRUE(game.host->runtime().app().openedUrls().empty());
}

TEST(ProbeTest, ASlowAnswerStaysPendingUntilItArrives) {
  OneShotServer server("late", 600);
  Game game(server.port());
  // With no waiting for the network in a tick, the 100 ms of game time below pass well before the
  // server's 600 ms delay is over, so the pending state can be observed.
  game.host->runtime().setNetWaitPerTick(0);
  game.host->advance(100);
  EXPECT_EQ(game.root->netStatus, 0);
  game.tap(game.flow().child("wmc"));  // the rate button does nothing yet
  EXPECT_TRUE(game.host->runtime().app().openedUrls().empty());
  // Ticks wait for the network again, so that waitForProbe gives the late answer real time to
  // arrive.
  game.host->runtime().setNetWaitPerTick(lk::kHeadlessNetWaitPerTickMs);
  game.waitForProbe();
  EXPECT_EQ(game.root->netStatus, 1);
  game.tap(game.flow().child("wmc"));  // and works once it came
  ASSERT_EQ(game.host->runtime().app().openedUrls().size(), 1u);
  EXPECT_EQ(game.host->runtime().app().openedUrls()[0], "https://store.example/rate");
}

TEST(ProbeTest, TheBackKeyGivesThePromptItsChanceAndRateNowEndsPrompting) {
  OneShotServer server("ok", 0);
  Game game(server.port());
  game.waitForProbe();
  lk::Runtime& rt = game.host->runtime();
  rt.key(lk::EventType::BackKey);  // the first launch notification: not due yet
  EXPECT_FALSE(game.prompt->showing());
  EXPECT_EQ(game.prompt->launches(), 1);
  rt.key(lk::EventType::BackKey);  // the dialog is open: the prompt is left alone
  EXPECT_EQ(game.prompt->launches(), 1);
  // Closes the exit dialog, so that the next back key counts as a launch again and brings the
  // count to two.
  game.flow().cfun();
  rt.key(lk::EventType::BackKey);  // the second: due
  ASSERT_TRUE(game.prompt->showing());
  lk::DisplayObject* dialog = rt.stage().child("ratingPrompt");
  ASSERT_NE(dialog, nullptr);
  // The dialog's first child is the plate, which holds the buttons.
  lk::DisplayObject* rate = dialog->childAt(0)->child("rateNow");
  ASSERT_NE(rate, nullptr);
  game.tap(rate);
  EXPECT_FALSE(game.prompt->showing());
  EXPECT_FALSE(game.prompt->autoPrompt());
  ASSERT_EQ(rt.app().openedUrls().size(), 1u);
  // Prompting is over; the rating page still opens on request.
  game.flow().cfun();
  // This key would again find the exit dialog closed, but with autoPrompt off no prompt appears.
  // The second opened address below comes from the direct request alone.
  rt.key(lk::EventType::BackKey);
  EXPECT_FALSE(game.prompt->showing());
  game.root->showRatingsPageNow();
  EXPECT_EQ(rt.app().openedUrls().size(), 2u);
}

// Opens the exit dialog and, with the second launch notification, the prompt over it.
void showPromptByBackKey(Game& game) {
  // The prompt exists only after an answered probe, so the caller's server must be listening. A
  // failed ASSERT leaves just this helper, and the calling test runs on.
  game.waitForProbe();
  lk::Runtime& rt = game.host->runtime();
  rt.key(lk::EventType::BackKey);
  game.flow().cfun();
  rt.key(lk::EventType::BackKey);
  ASSERT_TRUE(game.prompt->showing());
  ASSERT_TRUE(game.flow().child("exitBg")->visible());
}

TEST(ProbeTest, TheBackKeyOverThePromptClosesItAsAskMeLaterAndIsConsumed) {
  OneShotServer server("ok", 0);
  Game game(server.port());
  showPromptByBackKey(game);
  int later = 0;
  lk::RatingPrompt::Listeners listeners;
  listeners.later = [&later] { ++later; };
  // The listeners are set while the prompt is already showing, and closing it still calls the new
  // one.
  game.prompt->setListeners(std::move(listeners));
  lk::Runtime& rt = game.host->runtime();
  // deliverKey tells whether the game consumed the key. An unconsumed back key makes the app exit,
  // which is why the exit code is checked along with it.
  EXPECT_TRUE(rt.app().deliverKey(lk::EventType::BackKey));
  EXPECT_FALSE(rt.app().exitCode().has_value());
  EXPECT_FALSE(game.prompt->showing());
  EXPECT_EQ(rt.stage().child("ratingPrompt"), nullptr);
  EXPECT_EQ(later, 1);
  EXPECT_EQ(game.prompt->launches(), 0);  // the count starts again, as after "Ask Me Later"
  // The game under it is as it was: the exit dialog still open, and the next back key is the system's.
  EXPECT_TRUE(game.flow().child("exitBg")->visible());
  EXPECT_EQ(game.flow().backButOpt, 1);
  EXPECT_FALSE(rt.app().deliverKey(lk::EventType::BackKey));
  EXPECT_EQ(rt.app().exitCode(), 0);
}

TEST(ProbeTest, ThePromptCoversTheWholeStageAfterEveryResize) {
  OneShotServer server("ok", 0);
  Game game(server.port());
  showPromptByBackKey(game);
  lk::Runtime& rt = game.host->runtime();
  lk::DisplayObject* dialog = rt.stage().child("ratingPrompt");
  ASSERT_NE(dialog, nullptr);
  // Walks from the topmost object at the point up through its parents. The point counts as covered
  // when the dialog is among them, whichever of its parts was hit.
  auto covered = [&](double x, double y) {
    for (lk::DisplayObject* o = rt.objectUnder({x, y}); o; o = o->parent())
      if (o == dialog) return true;
    return false;
  };
  struct Size {
    double w, h;
  };
  // A landscape, a portrait and a very wide stage, on the same open prompt. At 1600x960 the nine
  // points run from (16, 9.6) to (1584, 950.4), so the edges are tested as well as the middle.
  for (Size size : {Size{1600, 960}, Size{480, 800}, Size{2400, 1080}}) {
    rt.resizeStage(size.w, size.h);
    // A short step gives the dialog the chance to lay itself out for the new size.
    game.host->advance(20);
    SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h));
    for (double fx : {0.01, 0.5, 0.99})
      for (double fy : {0.01, 0.5, 0.99}) EXPECT_TRUE(covered(size.w * fx, size.h * fy)) << fx << "," << fy;
    // The plate stays inside the stage, centred.
    lk::Rect plate = dialog->childAt(0)->stageBounds();
    EXPECT_GE(plate.x, 0);
    // Half a pixel is allowed for rounding at the edge, and two pixels for the centre below.
    EXPECT_LE(plate.x + plate.width, size.w + 0.5);
    EXPECT_NEAR(plate.x + plate.width / 2, size.w / 2, 2);
    EXPECT_NEAR(plate.y + plate.height / 2, size.h / 2, 2);
  }
  // A tap on the exit dialog's continue button, now under the prompt, does not reach it.
  game.tap(game.flow().descendant("exitBg.conBtn"));
  EXPECT_TRUE(game.flow().child("exitBg")->visible());
}

TEST(SettingsTest, ReadsAddressesAndNamesTheLineOfAFault) {
  Settings s = Settings::parse("# comment\nweb_server = http://a.example/\nrating_page=https://b.example/x\n",
                               "s.txt");
  EXPECT_EQ(s.probeAddress(), "http://a.example/amfphp/gateway.php");
  EXPECT_EQ(s.ratingPage, "https://b.example/x");
  struct Case {
    const char* text;
    const char* fault;
  };
  for (const Case& c :
       {Case{"web_server http://a", "s.txt:1: expected 'key = address'"},
        Case{"\nshop = http://a", "s.txt:2: unknown setting 'shop'"},
        Case{"rating_page = file:///etc/passwd", "s.txt:1: 'rating_page' must be an http or https address"},
        Case{"web_server = javascript:alert(1)", "s.txt:1: 'web_server' must be an http or https address"}}) {
    try {
      Settings::parse(c.text, "s.txt");
      // Reached only when parse did not throw. It records the failure and lets the remaining cases
      // run.
      ADD_FAILURE() << "accepted " << c.text;
    } catch (const lk::AssetError& e) {
      EXPECT_EQ(std::string(e.what()), c.fault);
    }
  }
}

TEST(SettingsTest, HostileFilesAreFaultsAtTheirLineAndABomIsSkipped) {
  struct Case {
    std::string text;
    std::string fault;  // "" when the file is sound
  };
  const Case cases[] = {
      {"\xEF\xBB\xBFweb_server = http://a.example\n", ""},
      {"web_server = http://////\n", "s.txt:1: 'web_server' must be an http or https address"},
      {"\nweb_server = https://:8080/x\n", "s.txt:2: 'web_server' must be an http or https address"},
      {"web_server = http://user@/x\n", "s.txt:1: 'web_server' must be an http or https address"},
      {"web_server = http://user@a.example:8080/x\n", ""},
      {"web_server = http://[::1]:8080\n", ""},
      {"# x\n# " + std::string(5000, 'y') + "\n", "s.txt:2: a line longer than 4096 bytes"},
      {"web_server = \xEF\xBB\xBFhttp://a.example\n", "s.txt:1: 'web_server' must be an http or https address"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    // Stays empty when parse accepts the text, so the one comparison below catches both a missing
    // fault and an unexpected one.
    std::string got;
    try {
      Settings s = Settings::parse(c.text, "s.txt");
      if (c.fault.empty()) EXPECT_NE(s.webServer, "");
    } catch (const lk::AssetError& e) {
      got = e.what();
    }
    EXPECT_EQ(got, c.fault);
  }
  // An endless file is not read at all: only a regular file is, and only within the cap.
  std::string big = (std::filesystem::temp_directory_path() / ("settings_big_" + std::to_string(::getpid()))).string();
  // The temporary stream is closed at the end of this statement, so all 70000 bytes are written
  // before load looks at the file.
  std::ofstream(big) << std::string(70000, '#');
  for (const std::string& path : {std::string("/dev/zero"), big}) {
    try {
      Settings::load(path);
      ADD_FAILURE() << "read " << path << " as settings";
    } catch (const lk::AssetError& e) {
      // A prefix test: the message must be about the file itself. A fault found while parsing
      // would have a line number after the path, as in "s.txt:1:".
      EXPECT_EQ(std::string(e.what()).rfind(path + ": is ", 0), 0u) << e.what();
    }
  }
  std::filesystem::remove(big);
}

}  // namespace
