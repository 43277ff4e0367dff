// The connectivity probe against a small HTTP server on loopback, and the rating prompt it enables.
#include <gtest/gtest.h>

#include <chrono>

#include "app/AppRoot.h"
#include "app/GameClasses.h"
#include "app/ScreenFlow.h"
#include "app/Settings.h"
#include "headless_host.h"
#include "loopback_server.h"
#include "online/RatingPrompt.h"

namespace {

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
    auto settings = std::make_shared<Settings>();
    settings->webServer = "http://127.0.0.1:" + std::to_string(port);
    settings->ratingPage = "https://store.example/rate";
    rt.provide(settings);
    auto service = std::make_shared<lk::RatingPrompt>(rt, settings->ratingPage, "");
    prompt = service.get();
    rt.provide(service);
    rt.setNetWaitPerTick(5);
    root = dynamic_cast<AppRoot*>(rt.start("AppRoot"));
  }
  ScreenFlow& flow() { return *root->childAs<ScreenFlow>("gameAll"); }
  // Plays on until the probe has an answer, or gives up after a few real seconds.
  void waitForProbe() {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (root->netStatus == 0 && std::chrono::steady_clock::now() < until) host->advance(50);
  }
  void tap(lk::DisplayObject* o) {
    lk::Point p = o->stageBounds().centre();
    host->runtime().pointerDown(p.x, p.y);
    host->runtime().pointerUp(p.x, p.y);
  }
};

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
  game.host->runtime().setNetWaitPerTick(0);
  game.host->advance(100);
  EXPECT_EQ(game.root->netStatus, 0);
  game.tap(game.flow().child("wmc"));  // the rate button does nothing yet
  EXPECT_TRUE(game.host->runtime().app().openedUrls().empty());
  game.host->runtime().setNetWaitPerTick(5);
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
  game.flow().cfun();
  rt.key(lk::EventType::BackKey);  // the second: due
  ASSERT_TRUE(game.prompt->showing());
  lk::DisplayObject* dialog = rt.stage().child("ratingPrompt");
  ASSERT_NE(dialog, nullptr);
  lk::DisplayObject* rate = dialog->childAt(0)->child("rateNow");
  ASSERT_NE(rate, nullptr);
  game.tap(rate);
  EXPECT_FALSE(game.prompt->showing());
  EXPECT_FALSE(game.prompt->autoPrompt());
  ASSERT_EQ(rt.app().openedUrls().size(), 1u);
  // Prompting is over; the rating page still opens on request.
  game.flow().cfun();
  rt.key(lk::EventType::BackKey);
  EXPECT_FALSE(game.prompt->showing());
  game.root->showRatingsPageNow();
  EXPECT_EQ(rt.app().openedUrls().size(), 2u);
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
    std::string got;
    try {
      Settings s = Settings::parse(c.text, "s.txt");
      if (c.fault.empty()) EXPECT_NE(s.webServer, "");
    } catch (const lk::AssetError& e) {
      got = e.what();
    }
    EXPECT_EQ(got, c.fault);
  }
  // An endless file is read only up to the cap.
  try {
    Settings::load("/dev/zero");
    ADD_FAILURE() << "read /dev/zero as settings";
  } catch (const lk::AssetError& e) {
    EXPECT_EQ(std::string(e.what()), "/dev/zero:1: the settings file is larger than 64 KB");
  }
}

}  // namespace
