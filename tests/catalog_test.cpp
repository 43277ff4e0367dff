// The more-games catalog against a small HTTP server on loopback: the picks, the icons one after
// another, the names, the indicator, the links, and what untrusted or late answers may not do.
#include <cairo.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <set>
#include <sstream>

#include "app/AppRoot.h"
#include "app/GameClasses.h"
#include "app/ScreenFlow.h"
#include "state/Settings.h"
#include "headless_host.h"
#include "loopback_server.h"
#include "online/MoreGamesPanel.h"
#include "play/PlayScreen.h"
#include "png_bytes.h"

namespace {

// Requests for this path are also counted in the tests, one for each time a list is opened.
const std::string kCatalogPath = "/admin/new_xmlview.php";

// `count` games of one category: names "<prefix> k", icons /icon/<prefix>k.png, ids 100 + k.
std::string games(const std::string& category, const std::string& prefix, int count) {
  // ICON is left as a placeholder because the server's address is known only to serveCatalog,
  // which fills it in. For example, prefix "Esc" and k = 2 give the name "Esc 2", the icon
  // ICON/icon/Esc2.png and the id 102. A count of 0 still writes the empty category element.
  std::ostringstream x;
  x << "<" << category << ">";
  for (int k = 1; k <= count; ++k)
    x << "<data><game_name>" << prefix << " " << k << "</game_name><icon>ICON/icon/" << prefix << k
      << ".png</icon><goole_play_link>https://store.example/" << prefix << "/" << k
      << "</goole_play_link><id>" << 100 + k << "</id></data>";
  x << "</" << category << ">";
  return x.str();
}

// Runs the whole game without a window against a given server. The members are declared in the
// order they depend on each other, so destruction runs host first, then assets, then classes, and
// nothing outlives what it was built from. The server is only referenced and must outlive the
// Game.
struct Game {
  RouteServer& server;
  lk::ClassRegistry classes;
  std::unique_ptr<lk::AssetLibrary> assets;
  std::unique_ptr<lk::HeadlessHost> host;
  AppRoot* root = nullptr;

  // The settings and the seed are put in place before the root starts, so start-up code already
  // sees the loopback address and a known random sequence. Two Games with the same seed therefore
  // draw alike.
  explicit Game(RouteServer& s, uint32_t seed = 7) : server(s) {
    registerGameClasses(classes);
    assets = std::make_unique<lk::AssetLibrary>(GAME_ASSETS, classes);
    host = std::make_unique<lk::HeadlessHost>(*assets);
    lk::Runtime& rt = host->runtime();
    auto settings = std::make_shared<Settings>();
    settings->catalogServer = server.base();
    rt.provide(settings);
    rt.random().reseed(seed);
    root = dynamic_cast<AppRoot*>(rt.start("AppRoot"));
    flow().showFrame("game");
  }
  lk::Runtime& rt() { return host->runtime(); }
  ScreenFlow& flow() { return *root->childAs<ScreenFlow>("gameAll"); }
  PlayScreen& screen() { return *flow().childAs<PlayScreen>("games"); }
  MoreGamesPanel& panel() { return *screen().childAs<MoreGamesPanel>("moreMc"); }
  // Sends a press and a release at the centre of the object's stage bounds; the events carry only
  // a position, not the object. The ASSERT leaves this helper alone on null, so the calling test
  // records the failure but runs on.
  void tap(lk::DisplayObject* o) {
    ASSERT_NE(o, nullptr);
    lk::Point p = o->stageBounds().centre();
    rt().pointerDown(p.x, p.y);
    rt().pointerUp(p.x, p.y);
  }
  // Help menu, more games, then category k.
  void openCategory(int k) {
    // This full route is for the first opening. Tests that reopen a list after closeList tap the
    // category directly, since the category menu is still there.
    tap(screen().descendant("speedControl.helpBut"));
    tap(screen().descendant("HelpMc.mgame"));
    host->advance(300);
    tap(screen().descendant("catMc.it" + std::to_string(k)));
  }
  void closeList() { tap(screen().descendant("moreMc.closeBtn")); }
  // Plays on until `done`, or gives up after a few real seconds.
  bool waitFor(const std::function<bool()>& done, int seconds = 10) {
    // The limit is on the real clock because answers arrive over real sockets, however fast the
    // host steps. The condition is looked at only between steps of 50, so a test waiting for an
    // exact FimgInd needs that value to last until a check.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done() && std::chrono::steady_clock::now() < until) host->advance(50);
    // Asked once more after the loop, so a condition met by the very last step still counts.
    return done();
  }
  // Plays on for a stretch of real time, for answers that should not come.
  void settle(int ms) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) host->advance(50);
  }
  bool loadingShown() { return panel().child("loadingMc")->visible(); }
  std::vector<std::string> picked() {
    // The lists count from 1 and keep an empty filler at index 0, which is skipped here. The
    // filler has to be present for begin() + 1 to be valid.
    auto& t = panel().picks.title;
    return std::vector<std::string>(t.begin() + 1, t.end());
  }
  // Counts from 0, unlike the picks: field k belongs to picks.title[k + 1]. The index is not
  // checked, so callers stay below nameArray.size().
  lk::TextBox* nameField(size_t k) {
    return dynamic_cast<lk::Clip*>(panel().nameArray[k].get())->childAs<lk::TextBox>("imgTxt");
  }
  // The names as shown, without the marks that isolate each one's direction.
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (size_t k = 0; k < panel().nameArray.size(); ++k) {
      std::string t = nameField(k)->text();
      // Each mark takes three bytes in UTF-8, hence the erase of 3. A slot showing no name comes
      // back as an empty string, so positions still match the slots.
      for (const char* mark : {"\u2068", "\u2069"})
        for (size_t at; (at = t.find(mark)) != std::string::npos;) t.erase(at, 3);
      out.push_back(t);
    }
    return out;
  }
  int iconRequests() {
    int n = 0;
    // rfind with position 0 can match only at the start, so this is a prefix test, and its true or
    // false is added as 1 or 0. Repeated requests for one icon count each time.
    for (auto& p : server.paths()) n += p.rfind("/icon/", 0) == 0;
    return n;
  }
};

// Serves a catalog document (ICON in it stands for the server's own address) and every icon it names.
void serveCatalog(RouteServer& server, const std::string& body, int delayMs = 0) {
  // The body comes without a root element, so several games() results can simply be joined.
  std::string doc = "<catalog>" + body + "</catalog>";
  // The search restarts from the front after each replacement, and ends because the address put in
  // does not itself contain ICON.
  for (size_t at; (at = doc.find("ICON")) != std::string::npos;) doc.replace(at, 4, server.base());
  server.set(kCatalogPath, {doc, delayMs});
  // Registers 80 icons, 20 for each prefix, in slightly different colours. A test that wants a
  // slow or broken icon sets that route again after this call, as a setting made earlier would be
  // overwritten here.
  for (const char* prefix : {"Esc", "Dress", "Old", "New"})
    for (int k = 1; k <= 20; ++k)
      server.set("/icon/" + std::string(prefix) + std::to_string(k) + ".png",
                 {pngBytes(8, 8, 0xFF000000u | (0x1f6f6b + k))});
}

TEST(CatalogTest, TenGamesShowEachOnceAndASeedRepeatsTheOrder) {
  RouteServer server;
  serveCatalog(server, games("Escape_Game", "Esc", 10) + games("Dress_up_Game", "Dress", 4));
  std::vector<std::string> first;
  // Seed 7 runs twice and must give the same order; seed 8 must give another. The first pass only
  // records its picks.
  for (uint32_t seed : {7u, 7u, 8u}) {
    Game game(server, seed);
    game.openCategory(1);
    // FimgInd runs one ahead of the slots dealt with, so 11 means all ten are finished. The other
    // tests wait in the same way: n games are done at n + 1.
    ASSERT_TRUE(game.waitFor([&] { return game.panel().FimgInd == 11; }));
    std::vector<std::string> picks = game.picked();
    std::set<std::string> distinct(picks.begin(), picks.end());
    EXPECT_EQ(distinct.size(), 10u);
    // The set is sorted and "Dress" comes before "Esc", so a single game from the other category
    // would take the first place and fail this.
    EXPECT_EQ(*distinct.begin(), "Esc 1");  // only the chosen category
    EXPECT_EQ(game.names(), picks);         // each name under its own icon, slot by slot
    EXPECT_EQ(game.panel().iconsShown(), 10);
    EXPECT_FALSE(game.loadingShown());
    if (first.empty())
      first = picks;
    else if (seed == 7)
      EXPECT_EQ(picks, first);
    else
      EXPECT_NE(picks, first);
  }
  // One download for each of the three Games, so nothing is carried over from one to the next.
  EXPECT_EQ(server.count(kCatalogPath), 3);
}

TEST(CatalogTest, IconsLoadOneAfterAnotherAndTheIndicatorGoesAtTheFifth) {
  RouteServer server;
  serveCatalog(server, games("Escape_Game", "Esc", 12));
  // Replaces the quick icons with ones delayed by 150 ms, which spreads the loading out enough for
  // the waits below to catch FimgInd at 3 and at 6.
  for (int k = 1; k <= 12; ++k)
    server.set("/icon/Esc" + std::to_string(k) + ".png", {pngBytes(8, 8, 0xFF000000u | 0x336699), 150});
  Game game(server);
  game.openCategory(1);
  ASSERT_TRUE(game.waitFor([&] { return game.panel().FimgInd == 3; }));
  EXPECT_EQ(game.panel().namesShown(), 2);
  // At 3, two icons are finished and the third may or may not have been asked for yet, so the
  // count is two or three.
  EXPECT_LE(game.iconRequests(), 3);  // never more than one icon in flight
  EXPECT_TRUE(game.loadingShown());
  // 6 means the fifth icon is finished; five more are still to come when the indicator is checked.
  ASSERT_TRUE(game.waitFor([&] { return game.panel().FimgInd == 6; }));
  EXPECT_FALSE(game.loadingShown());
  ASSERT_TRUE(game.waitFor([&] { return game.panel().FimgInd == 11; }));
  EXPECT_EQ(game.iconRequests(), 10);
  std::vector<std::string> picks = game.picked();
  std::set<std::string> distinct(picks.begin(), picks.end());
  EXPECT_EQ(distinct.size(), 10u);  // ten different games of the twelve
}

TEST(CatalogTest, FewerThanTenShowTheGamesThereAreAndNoneSaysSo) {
  struct Case {
    int games;
    int expectShown;
  };
  for (Case c : {Case{3, 3}, Case{1, 1}, Case{0, 0}}) {
    SCOPED_TRACE(c.games);
    RouteServer server;
    serveCatalog(server, games("Escape_Game", "Esc", c.games) + games("Hidden_Objects", "Old", 5));
    Game game(server);
    game.openCategory(1);
    // None of these cases reaches a fifth icon, so the indicator has to go for another reason: the
    // list has run out, or there was nothing in it.
    ASSERT_TRUE(game.waitFor([&] { return !game.loadingShown(); }));
    // Leaves time for a surplus icon request to turn up before the requests are counted.
    game.settle(200);
    EXPECT_EQ(game.panel().iconsShown(), c.expectShown);
    EXPECT_EQ(game.panel().namesShown(), c.expectShown);
    EXPECT_EQ(game.iconRequests(), c.games);  // no request for a slot without a game
    EXPECT_EQ(game.panel().child("emptyTxt")->visible(), c.games == 0);
    // A slot without a game has no holder and does nothing when tapped.
    game.tap(game.panel().child("refMc10"));
    EXPECT_TRUE(game.rt().app().openedUrls().empty());
  }
}

TEST(CatalogTest, RepeatedEntriesAndRepeatedCategoriesAreAllTaken) {
  RouteServer server;
  // The same game twice, and a second category element of the same name.
  std::string twice = games("Escape_Game", "Esc", 1);
  // 13 is the length of "<Escape_Game>", so the substring is everything between the opening and
  // closing tags. It is inserted again just before the closing tag, giving two identical data
  // elements in one category.
  twice.insert(twice.find("</Escape_Game>"), twice.substr(13, twice.find("</Escape_Game>") - 13));
  serveCatalog(server, twice + games("Dress_up_Game", "Dress", 2) + games("Escape_Game", "New", 2));
  Game game(server);
  game.openCategory(1);
  // Four games are expected: the doubled one twice and two from the second Escape_Game element.
  // The Dress_up_Game element between them is passed over.
  ASSERT_TRUE(game.waitFor([&] { return game.panel().FimgInd == 5; }));
  // The catalog keeps document order and can be compared as a whole; the picks are in random
  // order, so below only the number of copies is checked.
  EXPECT_EQ(game.panel().catalog.title, (std::vector<std::string>{"", "Esc 1", "Esc 1", "New 1", "New 2"}));
  std::vector<std::string> picks = game.picked();
  EXPECT_EQ(std::count(picks.begin(), picks.end(), "Esc 1"), 2);
}

TEST(CatalogTest, ADeadIconLeavesItsSlotEmptyAndTheNextStillLoads) {
  RouteServer server;
  serveCatalog(server, games("Escape_Game", "Esc", 10));
  // With exactly ten games in the category every one is picked, so both bad icons are certain to
  // be met whatever the seed. One arrives but cannot be decoded, the other is a 404.
  server.set("/icon/Esc4.png", {"this is not a picture"});
  server.set("/icon/Esc6.png", {"gone", 0, 404});
  Game game(server);
  game.openCategory(1);
  ASSERT_TRUE(game.waitFor([&] { return game.panel().FimgInd == 11; }));
  // FimgInd still reaches 11, so a failed slot counts as finished, but it gets neither picture nor
  // name: 10 - 2 = 8.
  EXPECT_EQ(game.panel().iconsShown(), 8);
  EXPECT_EQ(game.panel().namesShown(), 8);
  std::vector<std::string> names = game.names();
  EXPECT_EQ(std::count(names.begin(), names.end(), "Esc 4"), 0);
  EXPECT_EQ(std::count(names.begin(), names.end(), "Esc 6"), 0);
  EXPECT_FALSE(game.loadingShown());
}

TEST(CatalogTest, ASlowCatalogOvertakenByCloseOrByAnotherCategoryIsDropped) {
  RouteServer server;
  // An empty catalog, called mainly for the icon routes it registers; the catalog answers
  // themselves are replaced by the sequences below.
  serveCatalog(server, "");
  std::string base = server.base();
  // Sequence answers go to the server as they are, without passing through serveCatalog, so the
  // root element and the ICON replacement are repeated here.
  auto doc = [&](const std::string& body) {
    std::string d = "<catalog>" + body + "</catalog>";
    for (size_t at; (at = d.find("ICON")) != std::string::npos;) d.replace(at, 4, base);
    return d;
  };
  // The first opening's answer is slow and names other games than the second's.
  server.sequence(kCatalogPath,
                  {{doc(games("Escape_Game", "Old", 10)), 600}, {doc(games("Dress_up_Game", "New", 3)), 0}});
  Game game(server);
  game.openCategory(1);
  game.host->advance(100);
  // The first request has reached the server (libcurl may take a moment to open before it is sent).
  ASSERT_TRUE(game.waitFor([&] { return server.count(kCatalogPath) == 1; }));
  game.closeList();  // remove, while the first answer is still on its way
  game.tap(game.screen().descendant("catMc.it2"));
  ASSERT_TRUE(game.waitFor([&] { return game.panel().FimgInd == 4; }));
  // 900 ms is longer than the 600 ms delay, so a late answer would have had its chance to
  // overwrite the list.
  game.settle(900);  // the first answer has come and gone by now
  EXPECT_EQ(game.picked().size(), 3u);
  for (auto& name : game.names()) EXPECT_EQ(name.rfind("New", 0), 0u) << name;
  EXPECT_EQ(game.panel().catalog.count(), 3u);
  // Checks the requests as well as the display: the dropped catalog must not even have started
  // loading its icons.
  for (auto& p : server.paths()) EXPECT_EQ(p.find("/icon/Old"), std::string::npos) << p;

  // Closed for good while a catalog is on its way: nothing fills the idle panel.
  server.sequence(kCatalogPath, {{doc(games("Escape_Game", "Old", 10)), 400}});
  game.closeList();
  game.tap(game.screen().descendant("catMc.it1"));
  game.host->advance(50);
  game.closeList();
  // Again longer than the delay, here 400 ms.
  game.settle(700);
  EXPECT_EQ(game.panel().catalog.count(), 0u);
  EXPECT_EQ(game.panel().namesShown(), 0);
  // A closed panel rests with its indicator on, ready for the next opening, so visible is the idle
  // state here.
  EXPECT_TRUE(game.loadingShown());
}

TEST(CatalogTest, ASlowIconOvertakenByCloseNeverLandsInTheNextList) {
  RouteServer server;
  serveCatalog(server, games("Escape_Game", "Esc", 2));
  // Both icons are slow because either of them may be picked for the first slot.
  server.set("/icon/Esc1.png", {pngBytes(8, 8, 0xFF000000u | 0xff0000), 500});
  server.set("/icon/Esc2.png", {pngBytes(8, 8, 0xFF000000u | 0xff0000), 500});
  Game game(server);
  game.openCategory(1);
  ASSERT_TRUE(game.waitFor([&] { return game.iconRequests() == 1; }));
  game.closeList();
  // The second opening gets a catalog without games, so any icon or name on show could only have
  // come from the first.
  server.set(kCatalogPath, {"<catalog/>"});
  game.tap(game.screen().descendant("catMc.it1"));
  // Outlasts the 500 ms icon, which was already on its way when the list was closed.
  game.settle(800);
  EXPECT_EQ(game.panel().iconsShown(), 0);
  EXPECT_EQ(game.panel().namesShown(), 0);
  EXPECT_TRUE(game.panel().child("emptyTxt")->visible());
}

TEST(CatalogTest, ATapOpensTheStorePageAndThenTheCounterLink) {
  RouteServer server;
  serveCatalog(
      server,
      "<Escape_Game><data><game_name>One</game_name><icon>ICON/icon/Esc1.png</icon>"
      "<goole_play_link>https://store.example/one</goole_play_link><id>42</id></data></Escape_Game>");
  Game game(server);
  game.openCategory(1);
  // The single game's icon is finished, so the slot is complete before it is tapped.
  ASSERT_TRUE(game.waitFor([&] { return game.panel().FimgInd == 2; }));
  game.tap(game.panel().child("refMc1"));
  EXPECT_EQ(
      game.rt().app().openedUrls(),
      (std::vector<std::string>{"https://store.example/one", server.base() + "/admin/?page=counter&id=42"}));
}

TEST(CatalogTest, ASlotAnswersTapsWhileItsIconIsStillLoading) {
  RouteServer server;
  serveCatalog(server, games("Escape_Game", "Esc", 1));
  server.set("/icon/Esc1.png", {pngBytes(8, 8, 0xFF000000u), 400});
  Game game(server);
  game.openCategory(1);
  ASSERT_TRUE(game.waitFor([&] { return game.iconRequests() == 1; }));
  // Makes sure the 400 ms icon has not landed yet; otherwise the tap below would prove nothing
  // about a loading slot.
  EXPECT_EQ(game.panel().iconsShown(), 0);
  game.tap(game.panel().child("refMc1"));
  // The store page and the counter link: both come from the catalog entry and need no picture.
  EXPECT_EQ(game.rt().app().openedUrls().size(), 2u);
}

TEST(CatalogTest, UntrustedFieldsAreCheckedBeforeUse) {
  struct Case {
    const char* link;
    const char* id;
    std::vector<std::string> opened;  // COUNTER stands for the counter link's start
  };
  // Link and id are judged separately, so a refused link still lets the counter open and the other
  // way round. An id is taken only as a whole number: "007" is sent on as 7, while "42&page=admin"
  // is refused outright rather than cut to 42. A sign, trailing letters, too many digits or an
  // empty id also open no counter.
  std::vector<Case> cases = {
      {"https://store.example/a", "007", {"https://store.example/a", "COUNTER7"}},
      {"javascript:alert(1)", "5", {"COUNTER5"}},
      {"file:///etc/passwd", "5x", {}},
      {"https://store.example/a", "42&page=admin", {"https://store.example/a"}},
      {"https://store.example/a", "-3", {"https://store.example/a"}},
      {"https://store.example/a", "99999999999999999999", {"https://store.example/a"}},
      {"https://store.example/a b", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link + std::string(" / ") + c.id);
    RouteServer server;
    serveCatalog(server,
                 std::string("<Escape_Game><data><game_name>A</game_name><icon>ICON/icon/Esc1.png</icon>"
                             "<goole_play_link>") +
                     c.link + "</goole_play_link><id>" + c.id + "</id></data></Escape_Game>");
    Game game(server);
    game.openCategory(1);
    ASSERT_TRUE(game.waitFor([&] { return game.panel().FimgInd == 2; }));
    game.tap(game.panel().child("refMc1"));
    std::vector<std::string> expected;
    for (std::string e : c.opened) {
      // Drops the seven letters of COUNTER and keeps the number, so "COUNTER7" becomes the counter
      // link ending in id=7. The loop works on copies because c is const.
      if (e.rfind("COUNTER", 0) == 0) e = server.base() + "/admin/?page=counter&id=" + e.substr(7);
      expected.push_back(e);
    }
    EXPECT_EQ(game.rt().app().openedUrls(), expected);
  }
}

TEST(CatalogTest, HostileDocumentsChangeNothingButThePanel) {
  std::string deep;
  // 200000 opening tags that are never closed: both far too deep and not well formed.
  for (int i = 0; i < 200000; ++i) deep += "<a>";
  // Each level repeats the one below eight times, so &c; would expand to 8 * 8 * 10 = 640 letters.
  // The document itself is well formed and is expected to give one game, with the entity left
  // unexpanded.
  std::string bomb =
      "<?xml version=\"1.0\"?><!DOCTYPE c [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]><catalog><Escape_Game><data><game_name>&c;</game_name>"
      "</data></Escape_Game></catalog>";
  std::string huge = "<catalog><Escape_Game><data><game_name>" + std::string(1 << 20, 'x') +
                     "</game_name><icon>" + std::string(1 << 16, 'y') +
                     "</icon></data></Escape_Game></catalog>";
  // The spaces alone reach the limit, so the tags push the document just past it, and it is
  // refused although it is well formed.
  std::string oversize = "<catalog>" + std::string(MoreGamesPanel::kMaxDocumentBytes, ' ') + "</catalog>";
  struct Case {
    const char* what;
    std::string text;
    bool xml;
    size_t games;
  };
  for (const Case& c : {Case{"deep nesting", deep, false, 0}, Case{"entities", bomb, true, 1},
                        Case{"huge texts", huge, true, 1}, Case{"too large", oversize, false, 0},
                        Case{"not XML", "{\"games\": []}", false, 0}, Case{"empty", "", false, 0}}) {
    SCOPED_TRACE(c.what);
    MoreGamesPanel::GameLists lists;
    // readCatalog is called directly, without a server or a panel. Its result says whether the
    // text was accepted as a catalog, and a refused text must leave the lists without games.
    EXPECT_EQ(MoreGamesPanel::readCatalog(c.text, "Escape_Game", lists), c.xml);
    ASSERT_EQ(lists.count(), c.games);
    for (size_t k = 1; k <= lists.count(); ++k) {
      // An overlong name is shortened and its game kept, whereas the overlong icon address below
      // is dropped entirely.
      EXPECT_LE(lists.title[k].size(), MoreGamesPanel::kMaxNameBytes);
      EXPECT_TRUE(lists.imagePath[k].empty());
      EXPECT_EQ(lists.title[k].find("aaaaaaaaaaaaaaaaaaaa"), std::string::npos);  // no entity expanded
    }
  }
  // End to end, a broken document leaves the panel waiting, as a failed download does.
  RouteServer server;
  server.set(kCatalogPath, {deep});
  Game game(server);
  game.openCategory(1);
  ASSERT_TRUE(game.waitFor([&] { return server.count(kCatalogPath) == 1; }));
  game.settle(300);
  EXPECT_TRUE(game.loadingShown());
  EXPECT_EQ(game.panel().namesShown(), 0);
  game.closeList();
  // The close button still works after a broken document and puts the panel back at its closed
  // height.
  EXPECT_EQ(game.screen().child("moreMc")->y(), -600);
}

TEST(CatalogTest, ClosingAndReopeningDownloadsAgainAndChoosesAgain) {
  RouteServer server;
  // Twenty games for ten slots, so a second choice can differ in its games as well as in their
  // order.
  serveCatalog(server, games("Escape_Game", "Esc", 20));
  Game game(server);
  game.openCategory(1);
  ASSERT_TRUE(game.waitFor([&] { return game.panel().FimgInd == 11; }));
  std::vector<std::string> first = game.picked();
  game.closeList();
  // Closing empties the slots at once; these checks run without advancing the host first.
  EXPECT_EQ(game.panel().namesShown(), 0);
  EXPECT_EQ(game.panel().iconsShown(), 0);
  EXPECT_TRUE(game.loadingShown());
  game.tap(game.screen().descendant("catMc.it1"));
  ASSERT_TRUE(game.waitFor([&] { return game.panel().FimgInd == 11; }));
  EXPECT_EQ(server.count(kCatalogPath), 2);
  // The seed is set once, when the Game is built, so the second choice draws further along the
  // same random sequence. The outcome is thus the same on every run.
  EXPECT_NE(game.picked(), first);
}

}  // namespace

namespace {

// A name is shown within its slot: cut with an ellipsis where it would run on, without controls or
// towers of marks, and isolated so that a right-to-left name cannot reorder what stands around it.
TEST(CatalogTest, ANameIsCutToItsSlotWithoutControlsAndIsolated) {
  // Some literals are split in two because a hex escape takes in every hex digit that follows: in
  // "\x01" "bell" the letters b and e would otherwise join the escape.
  struct Case {
    std::string name;
    std::string shown;  // between the isolating marks; "" when only checked for its width
  } cases[] = {
      {"Lighthouse", "Lighthouse"},
      {"Mystery of the Abandoned Lighthouse", ""},
      {"Tab\tand\x01" "bell\x7f", "Tabandbell"},
      {"e\xcc\x81\xcc\x81\xcc\x81\xcc\x81x", "e\xcc\x81\xcc\x81x"},  // four accents stacked: two kept
      {"\xe2\x80\xae" "evil\xe2\x80\xac", "evil"},                            // direction overrides dropped
  };
  std::string body = "<Escape_Game>";
  for (auto& c : cases)
    body += "<data><game_name>" + c.name + "</game_name><icon>ICON/icon/Esc1.png</icon>"
            "<goole_play_link>https://store.example/a</goole_play_link><id>1</id></data>";
  body += "</Escape_Game>";
  RouteServer server;
  serveCatalog(server, body);
  Game game(server);
  game.openCategory(1);
  // All five games share one working icon, so every slot gets its name and none is left out for a
  // missing picture.
  ASSERT_TRUE(game.waitFor([&] { return game.panel().namesShown() == 5; }));
  for (size_t k = 0; k < 5; ++k) {
    lk::TextBox* field = game.nameField(k);
    const std::string& title = game.panel().picks.title[k + 1];
    const Case* c = nullptr;
    // The slots are in random order, so the case is found by its title. The picks keep the name as
    // the catalog gave it; the cleaning shows only in the field's text.
    for (auto& each : cases)
      if (each.name == title) c = &each;
    ASSERT_NE(c, nullptr) << title;
    SCOPED_TRACE(title);
    std::string text = field->text();
    // Two marks of three bytes each are the least a shown name can have, and the substr calls
    // below rely on it.
    ASSERT_GE(text.size(), 6u);
    EXPECT_EQ(text.substr(0, 3), "\u2068");
    EXPECT_EQ(text.substr(text.size() - 3), "\u2069");
    lk::TextStyle oneLine = field->style();
    // Measured on a copy of the style with no width set, so the text's full length on one line is
    // compared with the real width of the field.
    oneLine.width = 0;
    EXPECT_LE(game.rt().textMeasurer().measure(oneLine, text).width, field->style().width);
    // Cuts off the three-byte mark at each end: "Lighthouse" is 16 bytes in the field and 10
    // between the marks. In the other branch the ellipsis, also three bytes, sits right before the
    // closing mark.
    if (!c->shown.empty()) EXPECT_EQ(text.substr(3, text.size() - 6), c->shown);
    else EXPECT_EQ(text.substr(text.size() - 6, 3), "\u2026");  // cut, with an ellipsis
  }
}

}  // namespace
