// The play-script language: faults of the command table with FILE:LINE, the clips and commands a game
// supplies, and exits that nothing expected.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>

#include "app/GameClasses.h"
#include "fixture/fixture_classes.h"
#include "headless_game.h"
#include "headless_host.h"
#include "script.h"
#include "sketch.h"

namespace {

// A game command for the parser's cases: `set level N`, N a whole number up to 3.
lk::GameSetup gameWithLevels() {
  // Gives the parser a verb of two words that no built-in command has. The first callback judges
  // the words while the script is parsed, the second would carry the command out; in both an empty
  // string means success and anything else is the fault's text.
  lk::GameSetup game;
  // A bare `set level` is refused for its number of words before the check is called, so the check
  // can read a[0] without looking at the size.
  game.scriptCommands.push_back(
      {"set level", "N", 1, 1,
       [](const std::vector<std::string>& a) {
         // Compares text, not numbers, so `03` is refused as well as `4`. The parser puts
         // FILE:LINE before the returned text: `set level 4` gives "t.script:1: set level takes 1,
         // 2 or 3".
         return a[0] == "1" || a[0] == "2" || a[0] == "3" ? std::string() : std::string("set level takes 1, 2 or 3");
       },
       [](lk::Runtime&, const std::vector<std::string>&) { return std::string(); }});
  return game;
}

TEST(ScriptParseTest, FaultsNameTheFileAndLine) {
  lk::GameSetup game = gameWithLevels();
  lk::ScriptLanguage language(game);
  struct Case {
    const char* text;
    // Only a start, so that the list of words `expect` takes can grow without touching these
    // cases.
    const char* error;  // the start of the message
  };
  const Case cases[] = {
      {"tap", "t.script:1: wrong number of words: tap takes a PATH or X Y"},
      {"tap a b c", "t.script:1: wrong number of words: tap takes a PATH or X Y"},
      {"tap 10", "t.script:1: tap takes a PATH or X Y"},
      {"drag a 10", "t.script:1: drag takes a PATH or X Y, then a PATH or X Y"},
      {"# a title\n\nwait 10\nwait soon", "t.script:4: wait takes milliseconds"},
      {"key home", "t.script:1: key is back, menu, search, backspace, left, right or down"},
      {"jump a", "t.script:1: unknown command 'jump'"},
      {"expect", "t.script:1: expect takes one of: screen, view, visible,"},
      {"expect colour red", "t.script:1: unknown command 'expect colour'; expect takes one of: screen, view,"},
      {"expect nosound now", "t.script:1: wrong number of words: expect nosound takes nothing"},
      {"expect exit soon", "t.script:1: expect exit takes a CODE or none"},
      {"expect pixel 1 2 red", "t.script:1: expect pixel takes X Y #RRGGBB [TOLERANCE]"},
      {"set level", "t.script:1: wrong number of words: set level takes N"},
      {"set level 4", "t.script:1: set level takes 1, 2 or 3"},
      {"set", "t.script:1: set takes one of: level"},
      {"type \"open", "t.script:1: unterminated quote"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(lk::parseScript(c.text, "t.script", language, &error)) << c.text;
    // A message shorter than the expected start is compared whole and so fails the case; substr
    // from 0 does not throw, even on an empty message.
    EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error) << c.text << "\n  gave: " << error;
  }
}

TEST(ScriptParseTest, VerbsOfTwoWordsAndTextsAsWritten) {
  lk::GameSetup game = gameWithLevels();
  lk::ScriptLanguage language(game);
  std::string error;
  // The three spaces after `title`, the two before the note and the note itself are dropped, while
  // the two inside `Two  words` stay.
  auto script = lk::parseScript(
      "expect screen start\nexpect text title   Two  words  # a note\nset level 3\n\ntype \"a b\"\nexpect exit none",
      "t.script", language, &error);
  ASSERT_TRUE(script) << error;
  // Stops the test here on a wrong count, since c[0] to c[4] are read below. Six lines give five
  // commands because the blank one gives none.
  ASSERT_EQ(script->commands.size(), 5u);
  const auto& c = script->commands;
  EXPECT_EQ(c[0].verb, "expect screen");
  EXPECT_EQ(c[0].args, std::vector<std::string>{"start"});
  EXPECT_EQ(c[1].verb, "expect text");
  EXPECT_EQ(c[1].rest, "Two  words");
  EXPECT_EQ(c[2].verb, "set level");
  EXPECT_EQ(c[2].args, std::vector<std::string>{"3"});
  EXPECT_EQ(c[3].line, 5);
  EXPECT_EQ(c[3].rest, "a b");
  EXPECT_EQ(c[4].verb, "expect exit");
}

TEST(ScriptParseTest, AGameCommandMayNotTakeARunnerVerb) {
  lk::GameSetup game;
  // Both callbacks can be null: the clash of names ends the parse, and the script has no `tap` in
  // it anyway.
  game.scriptCommands.push_back({"tap", "X", 1, 1, nullptr, nullptr});
  lk::ScriptLanguage language(game);
  std::string error;
  EXPECT_FALSE(lk::parseScript("wait 10", "t.script", language, &error));
  EXPECT_EQ(error, "t.script:0: the game's command 'tap' is already a command of the runner");
}

// The fixture library, with a set-up of the test's own.
struct Fixture {
  // Members are destroyed in reverse order, so the host goes before the library it was made from,
  // and the library before the registry. Keep this order when adding members.
  lk::ClassRegistry classes;
  std::unique_ptr<lk::AssetLibrary> assets;
  std::unique_ptr<lk::HeadlessHost> host;
  lk::GameSetup game;

  // Prepares the game without starting it; the first run() does that, so a test can still change
  // `game` beforehand.
  Fixture() {
    lk::registerFixtureClasses(classes);
    assets = std::make_unique<lk::AssetLibrary>(FIXTURE_ASSETS, classes);
    host = std::make_unique<lk::HeadlessHost>(*assets);
    game.scriptRoot = "gameAll";
    game.screenClip = "gameAll";
    game.viewClip = "gameAll.games";
  }
  // Runs a script's text: what it printed, empty when every command held.
  std::string run(const std::string& text) {
    // Starts the game on the first call only. A later run() on the same Fixture goes on from the
    // state the earlier script left, which some tests rely on.
    if (!host->runtime().root() && !host->runtime().start("FixtureRoot")) return "cannot start the fixture";
    std::ostringstream err;
    // A new runner for each call, made from `game` as it is now, so set-up changed between two
    // runs counts for the second.
    lk::ScriptRunner runner(*host, game, err);
    std::string error;
    auto script = lk::parseScript(text, "t.script", runner.language(), &error);
    // A parse fault is returned without a line end, while faults printed by the runner end in one.
    // The expected texts show by this which stage refused the script.
    if (!script) return error;
    int code = runner.run(*script);
    // The exit code and the printed text must agree, so callers need to compare only the text.
    EXPECT_EQ(code == 0, err.str().empty()) << err.str();
    return err.str();
  }
};

// The fixture's title screen exits with 3 on the back key.
TEST(ScriptRunTest, AnExitMustBeExpectedBeforeAnythingElseRuns) {
  struct Case {
    const char* text;
    const char* printed;
  };
  const Case cases[] = {
      {"expect exit none", ""},
      {"key back\nexpect exit 3", ""},
      {"key back\nexpect exit 3\nexpect screen start", ""},
      {"key back\nexpect screen start\nexpect exit 3",
       "t.script:2: the game asked to exit with 3 at line 1, and no expect exit followed\n"},
      {"key back\n# a comment\n\nwait 10", "t.script:4: the game asked to exit with 3 at line 1, and no expect exit followed\n"},
      {"expect exit none\nkey back\nexpect exit none", "t.script:3: expected no exit, but the game asked to exit with 3 at line 2\n"},
      {"key back\nexpect exit 0", "t.script:2: expected exit code \"0\", found \"3\"\n"},
      {"expect exit 3", "t.script:1: expected exit 3, but the game has not asked to exit\n"},
  };
  for (const Case& c : cases) {
    // A new game for each case, since an exit asked for in one would still be pending in the next.
    Fixture f;
    EXPECT_EQ(f.run(c.text), c.printed) << c.text;
  }
}

TEST(ScriptRunTest, PathsAndProbesStartWhereTheGameSays) {
  Fixture f;
  f.game.scriptRoot = "";  // paths from the root clip itself
  // The tap brings up the view that the remaining runs of this test probe, so this run must stay
  // first.
  EXPECT_EQ(f.run("expect visible gameAll.playbtn\nexpect screen start\ntap gameAll.playbtn\nexpect view main"), "");
  EXPECT_EQ(f.run("expect visible playbtn"), "t.script:1: unknown path playbtn: there is no 'playbtn' in root\n");
  f.game.scriptRoot = "gameAll.games";
  EXPECT_EQ(f.run("expect visible door.d1close\nexpect missing playbtn"), "");
  // The clip for views is named from the root clip whatever scriptRoot says: scriptRoot is
  // `gameAll.games` here, yet the full path is needed.
  f.game.viewClip = "gameAll.games.door";
  EXPECT_EQ(f.run("expect view a1"), "");
}

TEST(ScriptRunTest, ProbesTheGameDoesNotNameFail) {
  Fixture f;
  f.game.screenClip.clear();
  EXPECT_EQ(f.run("expect screen start"), "t.script:1: the game names no clip for expect screen\n");
  // This clip is named in the set-up but not shown on the title screen, so the fault differs from
  // the one for a probe with no clip at all.
  EXPECT_EQ(f.run("expect view main"), "t.script:1: expected a view, but root.gameAll.games is not shown\n");
}

TEST(ScriptRunTest, AGameCommandThatCannotRunFailsAtItsLine) {
  Fixture f;
  f.game.scriptCommands.push_back({"open", "NAME", 1, 1, nullptr,
                                   [](lk::Runtime&, const std::vector<std::string>& a) {
                                     return a[0] == "door" ? std::string() : "there is no " + a[0] + " to open";
                                   }});
  EXPECT_EQ(f.run("open door\nwait 10\nopen window"), "t.script:3: there is no window to open\n");
}

// The game's own commands on its real artwork.
struct Game : HeadlessGame {
  Game() { start(); }
  // Leaves the runner's exit code unchecked, unlike Fixture::run; the cases compare the printed
  // text alone.
  std::string run(const std::string& text) {
    std::ostringstream err;
    lk::ScriptRunner runner(*host, game, err);
    std::string error;
    auto script = lk::parseScript(text, "t.script", runner.language(), &error);
    if (!script) return error;
    runner.run(*script);
    return err.str();
  }
};

constexpr const char* kToThePlayScreen = "wait 100\ntap playbtn\ntap skipbtn\nwait 100\n";

TEST(GameScriptCommandsTest, TheGamesCommandsReportWhatTheyCannotDoOrFind) {
  struct Case {
    // Owns its text, because some cases join the way to the play screen and their own commands
    // into a temporary string.
    std::string text;
    const char* printed;
  };
  // Results without a line end are parse faults, found before any command runs. That is why `give
  // Photo Key1 Photo` is refused for its repeated name on the title screen, where a lone `give
  // Photo` gets as far as finding no play screen.
  const Case cases[] = {
      {"set flag fish true\nexpect flag fish true\nset flag fish false\nexpect flag fish false", ""},
      {"expect flag fish true", "t.script:1: expected flag fish \"true\", found \"false\"\n"},
      {"expect flag nope false", "t.script:1: the game state record has no flag 'nope'\n"},
      {"expect flag open", "t.script:1: wrong number of words: expect flag takes NAME true|false"},
      {"expect flag open yes", "t.script:1: the flag's value is true or false"},
      {"expect inventory empty", "t.script:1: the game has no inventory bar now\n"},
      {std::string(kToThePlayScreen) + "give Photo\nexpect inventory empty",
       "t.script:6: expected inventory \"empty\", found \"Photo\"\n"},
      {"expect", "t.script:1: expect takes one of: screen, view, visible, hidden, missing, label, frame, text, "
                 "sound, nosound, field, pixel, exit, browser, flag, inventory"},
      {"wait 10\nset flag nope true", "t.script:2: the game state record has no flag 'nope'\n"},
      {"set flag fish maybe", "t.script:1: set flag takes NAME true|false, not maybe"},
      {"set flag fish", "t.script:1: wrong number of words: set flag takes NAME true|false"},
      {"give", "t.script:1: wrong number of words: give takes ICON..."},
      {std::string(kToThePlayScreen) + "give Photo Rock",
       "t.script:5: give: the inventory bar has no icon 'Rock'\n"},
      {"give Photo Key1 Photo", "t.script:1: give: Photo is named twice"},
      {"give Photo", "t.script:1: give: the play screen is not shown\n"},
      {std::string(kToThePlayScreen) + "give Book Photo\nexpect inventory Book Photo", ""},
      {std::string(kToThePlayScreen) + "give Photo\ngive Key1 Photo",
       "t.script:6: give: Photo is in the inventory bar already\n"},
  };
  for (const Case& c : cases) {
    // Flags and the inventory last as long as the game, so each case starts its own.
    Game g;
    EXPECT_EQ(g.run(c.text), c.printed) << c.text;
  }
}

}  // namespace

namespace {

// A host that delivers the finger at whole pixels, as the window's mouse does.
class WholePixelHost : public lk::HeadlessHost {
 public:
  using lk::HeadlessHost::HeadlessHost;
  // std::round takes halves away from zero, so a press at 150.5 is delivered at 151.
  void pointerDown(double x, double y) override { lk::HeadlessHost::pointerDown(std::round(x), std::round(y)); }
  void pointerMove(double x, double y) override { lk::HeadlessHost::pointerMove(std::round(x), std::round(y)); }
  void pointerUp(double x, double y) override { lk::HeadlessHost::pointerUp(std::round(x), std::round(y)); }
};

class TapCounter : public lk::Group {
 public:
  int taps = 0;
  void tapped() { ++taps; }
};

}  // namespace

// The runner picks the point of a tap where the finger will really land: a point a fraction of a pixel
// inside an edge would, in a window, land on what lies beyond it. Here only a strip 1.3 pixels wide of a
// target is uncovered, with its centre (150.5, 150.5) inside it and (151, 151) on the cover: the tap must
// land on the target, or the runner must say it cannot reach it; never a press on the cover.
TEST(ScriptRunTest, ATapIsAimedAtAWholePixel) {
  lk::ClassRegistry classes;
  lk::registerFixtureClasses(classes);
  lk::AssetLibrary assets(FIXTURE_ASSETS, classes);
  WholePixelHost host(assets);
  ASSERT_TRUE(host.runtime().start("FixtureRoot"));
  auto target = std::make_shared<TapCounter>();
  target->setName("target");
  target->sketch().fillColour(0x336699);
  target->sketch().addRect(0, 0, 301, 301);
  target->sketch().closeFill();
  auto cover = std::make_shared<TapCounter>();
  cover->setName("cover");
  cover->sketch().fillColour(0x993366);
  // The two parts cover x from 0 to 149.6 and from 150.9 to 301. Between them the target shows,
  // and 150 is the only whole x in that gap.
  cover->sketch().addRect(0, 0, 149.6, 301);
  cover->sketch().addRect(150.9, 0, 150.1, 301);
  cover->sketch().closeFill();
  host.runtime().stage().adopt(target);
  // Adopted after the target so that it lies on top; the other way round nothing would be covered.
  host.runtime().stage().adopt(cover);
  target->on(lk::EventType::Tap, target.get(), &TapCounter::tapped);
  cover->on(lk::EventType::Tap, cover.get(), &TapCounter::tapped);

  lk::GameSetup game;
  std::ostringstream err;
  lk::ScriptRunner runner(host, game, err);
  std::string error;
  auto script = lk::parseScript("tap stage.target", "t.script", runner.language(), &error);
  ASSERT_TRUE(script) << error;
  int code = runner.run(*script);
  EXPECT_EQ(cover->taps, 0);
  // Either outcome is accepted, but a runner that reports success must have delivered exactly one
  // tap to the target.
  if (code == 0) {
    EXPECT_EQ(target->taps, 1);
  } else {
    EXPECT_NE(err.str().find("cannot reach stage.target"), std::string::npos) << err.str();
  }
}

namespace {

// A thing a finger drags where it likes, as the jigsaw's loose pieces.
class Loose : public lk::Group {
 public:
  void pressed() {
    beginDrag(false);
    // Listens on the stage rather than on the piece, so the drag ends wherever the finger is
    // lifted.
    runtime()->stage().on(lk::EventType::Release, this, &Loose::released);
  }
  void released() {
    // Each press adds this listener again, so it is taken off at every release.
    runtime()->stage().off(lk::EventType::Release, this, &Loose::released);
    endDrag();
  }
};

// Draws from the object's own origin and places it by its position, so x and y are its top left
// corner. The object is handed back so that a caller can make, set up and adopt it in one
// expression.
std::shared_ptr<lk::DisplayObject> square(std::shared_ptr<lk::DisplayObject> o, const char* name, double x,
                                          double y, double side) {
  o->setName(name);
  o->setPosition(x, y);
  o->sketch().fillColour(0x336699);
  o->sketch().addRect(0, 0, side, side);
  o->sketch().closeFill();
  return o;
}

std::shared_ptr<Loose> loose(const char* name, double x, double y, double side) {
  auto o = std::make_shared<Loose>();
  // The returned pointer is dropped because it has the base type; `o` keeps the type whose
  // `pressed` is connected next.
  square(o, name, x, y, side);
  o->on(lk::EventType::Press, o.get(), &Loose::pressed);
  return o;
}

}  // namespace

// `carry` takes a piece wherever a finger can; one lying wholly under its siblings is uncovered first by
// sliding them aside, as a player would. What covers it from elsewhere (a panel over the pile) is not
// moved: the carry fails there.
TEST(ScriptRunTest, CarryUncoversAPieceBuriedUnderItsSiblings) {
  struct Case {
    const char* name;
    bool panelOnTop;
  };
  for (const Case& c : {Case{"under_siblings", false}, Case{"under_a_panel", true}}) {
    lk::ClassRegistry classes;
    lk::registerFixtureClasses(classes);
    lk::AssetLibrary assets(FIXTURE_ASSETS, classes);
    lk::HeadlessHost host(assets);
    ASSERT_TRUE(host.runtime().start("FixtureRoot"));
    lk::Stage& stage = host.runtime().stage();
    auto pile = std::make_shared<lk::Group>();
    pile->setName("pile");
    stage.adopt(pile);
    // Takes up x 300 to 360 and y 200 to 260. `wide` (290 to 370, 190 to 270) and `top` (296 to
    // 364, 196 to 264) each cover all of it, so both have to move before a finger can reach it.
    auto piece = loose("piece", 300, 200, 60);
    pile->adopt(piece);
    pile->adopt(loose("wide", 290, 190, 80));
    pile->adopt(loose("top", 296, 196, 68));
    // The same size as the piece, so a piece carried centre to centre ends with its corner at (40,
    // 40).
    stage.adopt(square(std::make_shared<lk::Drawing>(), "spot", 40, 40, 60));
    // Spans 250 to 450 by 150 to 350, over the whole pile. It is a child of the stage and no
    // sibling of the piece, so the runner must leave it alone.
    if (c.panelOnTop) stage.adopt(square(std::make_shared<lk::Group>(), "panel", 250, 150, 200));

    lk::GameSetup game;
    std::ostringstream err;
    lk::ScriptRunner runner(host, game, err);
    std::string error;
    auto script = lk::parseScript("carry stage.pile.piece stage.spot", "t.script", runner.language(), &error);
    ASSERT_TRUE(script) << error;
    const int code = runner.run(*script);
    if (c.panelOnTop) {
      EXPECT_EQ(code, 1) << c.name;
      EXPECT_NE(err.str().find("cannot reach stage.pile.piece: it is covered"), std::string::npos) << err.str();
      // A carry that fails must not have slid `top` sideways from where it lay.
      EXPECT_EQ(pile->child("top")->x(), 296) << c.name;
    } else {
      EXPECT_EQ(code, 0) << c.name << ": " << err.str();
      EXPECT_EQ(piece->x(), 40) << c.name;
      EXPECT_EQ(piece->y(), 40) << c.name;
      // Where the piece lay at first. The pile itself is never moved, so this rectangle in the
      // pile's coordinates can be compared with bounds on the stage.
      const lk::Rect home{300, 200, 60, 60};
      for (const char* other : {"wide", "top"})
        EXPECT_FALSE(pile->child(other)->stageBounds().intersects(home)) << c.name << ": " << other;
    }
  }
}
