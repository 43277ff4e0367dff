// The house's solution as data: the reader's faults (each names the file and line), the flag
// expressions, the shipped file against the full play-through script, and the hint service's choice.
#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

#include "state/MyVar.h"
#include "app/ScreenFlow.h"
#include "headless_game.h"
#include "play/HintService.h"
#include "play/PlayScreen.h"
#include "play/Solution.h"
#include "script.h"
#include "text_records.h"

namespace {

SolutionChecks fixtureChecks() {
  SolutionChecks c;
  c.viewExists = [](std::string_view v) { return v == "main" || v == "f1" || v == "f32"; };
  c.lineFault = [](const std::string& line) {
    return line.rfind("tap ", 0) == 0 || line.rfind("wait ", 0) == 0 ? std::string() : "unknown command in '" + line + "'";
  };
  return c;
}

const char* kGood = R"(step look view=f32 done=fish title="The fish"
  nudge "Look."
  stronger "Look closer."
  answer "Tap it."
  do wait 400
step take view=main done="stick_Taken and not stick_hit" title="The stick"
  needs look
  nudge "a"
  stronger "b"
  answer "c"
  do tap games.m4
  do tap games.door.d7again if=door7_close
)";

TEST(SolutionTest, ReadsStepsNeedsTextsAndLines) {
  Solution s = parseSolution(kGood, "t.house", fixtureChecks());
  ASSERT_EQ(s.steps.size(), 2u);
  const SolutionStep& take = s.steps[1];
  EXPECT_EQ(take.name, "take");
  EXPECT_EQ(take.view, "main");
  EXPECT_EQ(take.title, "The stick");
  EXPECT_EQ(take.needs, std::vector<std::string>{"look"});
  ASSERT_EQ(take.action.size(), 2u);
  EXPECT_EQ(take.action[0].script, "tap games.m4");
  EXPECT_FALSE(take.action[0].when);
  ASSERT_TRUE(take.action[1].when);
  EXPECT_EQ(take.action[1].line, 12);

  MyVar state;
  EXPECT_TRUE(s.open(s.steps[0], state));
  EXPECT_FALSE(s.open(take, state));  // its need is not done
  state.fish = true;
  EXPECT_FALSE(s.open(s.steps[0], state));
  EXPECT_TRUE(s.open(take, state));
  state.stick_Taken = true;
  EXPECT_TRUE(s.done(take, state));
  state.stick_hit = true;
  EXPECT_FALSE(s.done(take, state));
}

struct FaultCase {
  const char* text;
  const char* fault;  // the whole message starts with it
};

// Named in test names by what it holds, not by its bytes.
void PrintTo(const FaultCase& c, std::ostream* os) {
  *os << c.fault;
}

class SolutionFaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(SolutionFaultTest, NamesTheFileAndLine) {
  try {
    parseSolution(GetParam().text, "bad.house", fixtureChecks());
    FAIL() << "no fault";
  } catch (const lk::AssetError& e) {
    EXPECT_EQ(std::string(e.what()).rfind(GetParam().fault, 0), 0u) << e.what();
  }
}

#define TEXTS "  nudge \"a\"\n  stronger \"b\"\n  answer \"c\"\n  do wait 1\n"
const FaultCase kFaults[] = {
    {"step a view=main done=no_such_flag title=A\n" TEXTS, "bad.house:1: done: the game state record has no flag 'no_such_flag'"},
    {"step a view=f99 done=fish title=A\n" TEXTS, "bad.house:1: the play screen has no view 'f99'"},
    {"step a view=main done=\"fish and\" title=A\n" TEXTS, "bad.house:1: done: a flag is missing at the end"},
    {"step a view=main done=\"(fish\" title=A\n" TEXTS, "bad.house:1: done: a '(' is not closed"},
    {"step a view=main title=A\n" TEXTS, "bad.house:1: step a says nowhere when it is done"},
    {"step a view=main done=fish title=A\n  needs ghost\n" TEXTS, "bad.house:1: step a needs 'ghost', which is no step"},
    {"step a view=main done=fish title=A\n  needs b\n" TEXTS "step b view=main done=snake title=B\n  needs c\n" TEXTS
     "step c view=main done=dinosaur title=C\n  needs a\n" TEXTS,
     "bad.house:1: step a needs itself through others: a -> b -> c -> a"},
    {"step a view=main done=fish title=A\n  needs a\n" TEXTS, "bad.house:1: step a needs itself"},
    {"step a view=main done=fish title=A\n  nudge \"a\"\n  answer \"c\"\n  do wait 1\n",
     "bad.house:1: step a needs all three hints"},
    {"step a view=main done=fish title=A\n  nudge \"a\"\n  stronger \"b\"\n  answer \"c\"\n  do jump f3\n",
     "bad.house:5: unknown command in 'jump f3'"},
    {"step a view=main done=fish title=A\n" TEXTS "  do tap games.m1 if=nope\n", "bad.house:6: if: the game state record has no flag 'nope'"},
    {"step a view=main done=fish title=A\n" TEXTS "  hint \"x\"\n", "bad.house:6: a step holds needs, nudge"},
    {"step a view=main done=fish title=A\n" TEXTS "step a view=main done=fish title=A\n" TEXTS, "bad.house:6: step a is written twice"},
    {"room a\n", "bad.house:1: the solution holds only step lines"},
    {"step a view=main done=fish title=A clue=maybe\n" TEXTS, "bad.house:1: clue is true or false, not 'maybe'"},
};
INSTANTIATE_TEST_SUITE_P(Faults, SolutionFaultTest, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<FaultCase>& info) { return "case" + std::to_string(info.index); });

TEST(SolutionTest, ConditionsMayNameTheHousesOwnFlags) {
  const char* text = "step lamp view=main done=\"lamp_Taken and not fish\" title=A\n" TEXTS "  do wait 2 if=lamp_lit\n";
  const MyVar record = MyVar::forHouse("flag lamp_Taken\nflag lamp_lit\n", "flags.house");
  SolutionChecks checks = fixtureChecks();
  checks.flags = &record;
  Solution s = parseSolution(text, "t.house", checks);
  MyVar state = record;
  EXPECT_FALSE(s.done(s.steps[0], state));
  state.raise("lamp_Taken");
  EXPECT_TRUE(s.done(s.steps[0], state));
  // Without the house's flags the same step names a flag the record lacks.
  try {
    parseSolution(text, "t.house", fixtureChecks());
    FAIL() << "no fault";
  } catch (const lk::AssetError& e) {
    EXPECT_STREQ(e.what(), "t.house:1: done: the game state record has no flag 'lamp_Taken'");
  }
}

TEST(SolutionTest, ConditionsCombineAndOrNot) {
  std::string error;
  auto c = FlagCondition::parse("fish and not snake or (dinosaur and snake)", &error);
  ASSERT_TRUE(c) << error;
  MyVar s;
  EXPECT_FALSE(c->holds(s));
  s.fish = true;
  EXPECT_TRUE(c->holds(s));
  s.snake = true;
  EXPECT_FALSE(c->holds(s));
  s.dinosaur = true;
  EXPECT_TRUE(c->holds(s));
  EXPECT_EQ(c->flags(), (std::vector<std::string>{"fish", "snake", "dinosaur", "snake"}));
}

// The shipped solution, read as a launch reads it.
class ShippedSolutionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(game.start());
    hints = game.runtime().service<HintService>();
    ASSERT_NE(hints, nullptr);
  }
  PlayScreen* screen() {
    return dynamic_cast<PlayScreen*>(game.runtime().root()->descendant("gameAll.games"));
  }
  HeadlessGame game;
  HintService* hints = nullptr;
};

// A command as the runner sees it: its words, without quotes.
std::string words(const lk::ScriptCommand& c) {
  std::string out = c.verb;
  for (const std::string& a : c.args) out += " " + a;
  return out;
}

// The full play-through is the solution's steps in the file's order, with nothing between them but
// the navigation that walks to each step's view and expectations.
TEST_F(ShippedSolutionTest, TheFullGameScriptPlaysTheStepsInOrder) {
  lk::ScriptLanguage language(game.game);
  std::string error;
  auto script = lk::loadScript(GAME_SCRIPTS "/full_game.script", language, &error);
  ASSERT_TRUE(script) << error;
  std::vector<const lk::ScriptCommand*> commands;
  bool inGame = false;
  for (const lk::ScriptCommand& c : script->commands) {
    if (words(c) == "expect screen cong") break;
    if (inGame && c.verb.rfind("expect", 0) != 0) commands.push_back(&c);
    if (words(c) == "tap skipbtn") inGame = true;
  }
  ASSERT_FALSE(commands.empty());
  auto navigation = [](const std::string& w) {
    for (const char* way : {"leftbtn", "rightbtn", "downbtn", "closebtn", "closebtn1"})
      if (w == std::string("tap games.") + way) return true;
    if (w.rfind("tap games.m", 0) == 0) return true;
    for (const char* icon : {"Photo", "Ballon", "Box1", "Book", "Book1", "Green"})
      if (w == std::string("tap games.speedControl.") + icon) return true;
    return false;
  };
  size_t at = 0;
  for (const SolutionStep& step : hints->solution().steps) {
    while (at < commands.size() && navigation(words(*commands[at]))) ++at;
    for (const SolutionStep::Line& line : step.action) {
      auto parsed = lk::parseScript(line.script + "\n", "step", language, &error);
      ASSERT_TRUE(parsed) << error;
      std::string wanted = words(parsed->commands.at(0));
      if (at < commands.size() && words(*commands[at]) == wanted) {
        ++at;
        continue;
      }
      // A line for a state the play-through never meets (a door the player closed) may be missing.
      ASSERT_TRUE(line.when) << "step " << step.name << " (" << step.file << ":" << line.line << ") wants '" << wanted
                             << "' where the script has '"
                             << (at < commands.size() ? words(*commands[at]) : std::string("its end")) << "' (line "
                             << (at < commands.size() ? commands[at]->line : 0) << ")";
    }
  }
  while (at < commands.size() && navigation(words(*commands[at]))) ++at;
  EXPECT_EQ(at, commands.size()) << "the script goes on after the last step, at line " << commands[at]->line;
}

// On the title's first game: the fish tank and the umbrella stand are one tap away; the file's order
// puts the fish first. Its clue seen, the stick is next; from the study the desk's key is nearer.
TEST_F(ShippedSolutionTest, TheNextStepIsTheNearestOpenOneTiesInFileOrder) {
  ScreenFlow* flow = game.runtime().root()->childAs<ScreenFlow>("gameAll");
  ASSERT_NE(flow, nullptr);
  flow->skipFunc();
  ASSERT_NE(screen(), nullptr);
  HintService::Choice c = hints->next(*screen());
  ASSERT_NE(c.step, nullptr);
  EXPECT_EQ(c.step->name, "fish_tag");
  ASSERT_EQ(c.route.size(), 1u);
  EXPECT_EQ(c.route[0].tap, "m6");
  myVar(game.runtime()).fish = true;
  EXPECT_EQ(hints->next(*screen()).step->name, "stick");
  screen()->showFrame("f1");
  c = hints->next(*screen());
  EXPECT_EQ(c.step->name, "desk_key");
  EXPECT_EQ(c.route.size(), 1u);
}

// The chest wants its three numbers: while a clue is unseen the service sends the player to the clue,
// never to the chest. Everything else is done here, except what comes after the chest.
TEST_F(ShippedSolutionTest, ALockWaitingForAClueSendsThePlayerToTheClue) {
  game.runtime().root()->childAs<ScreenFlow>("gameAll")->skipFunc();
  MyVar& state = myVar(game.runtime());
  for (std::string_view name : MyVar::flagNames()) *state.flag(name) = true;
  state.IsClick = false;
  for (const char* after : {"snake", "number137", "heart_Taken", "heart_hit", "symbol_hit", "icon7_Taken", "icon7_hit",
                            "symbolicon_hit", "mainkey_Taken", "mainkey_hit"})
    *state.flag(after) = false;
  screen()->showFrame("f1");
  const SolutionStep* next = hints->next(*screen()).step;
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->name, "snake_tag");
  state.snake = true;
  next = hints->next(*screen()).step;
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->name, "chest");
}

TEST_F(ShippedSolutionTest, RemembersHowFarEachStepsHintsWereOpened) {
  EXPECT_EQ(hints->opened("chest"), 0);
  hints->open("chest", 1);
  hints->open("chest", 0);  // never back
  EXPECT_EQ(hints->opened("chest"), 1);
  hints->open("chest", 7);
  EXPECT_EQ(hints->opened("chest"), 2);
  EXPECT_EQ(hints->opened("stick"), 0);
}

}  // namespace
