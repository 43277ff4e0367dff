/*
 * Plays the game to its end by repeating one round: clear the screen, ask the hint service for a
 * step, walk to its view, play its lines and check that it is done. Player makes the decisions,
 * and HintGame runs each line against a host that keeps the game's state between lines. Lines go
 * through play, which records them, and a failure travels back as false with its reason in the
 * result. A played line can take the play screen away or, with a restart, replace the whole
 * runtime, so pointers are looked up again afterwards.
 */
#include "tests/hint_player/hint_player.h"

#include <sstream>

#include "app/GameClasses.h"
#include "state/MyVar.h"
#include "play/HintService.h"
#include "play/PlayScreen.h"
#include "runtime.h"
#include "script.h"

namespace {

constexpr int kMaxSteps = 400;       // far more than the house has: a loop is a failure, not a hang
constexpr int kLockWaitMs = 12000;   // longer than any animation of the game
constexpr int kPacedTapMs = 700;     // paced: a moment to see where the next tap goes
constexpr int kPacedClueMs = 2200;   // paced: a clue stays long enough to read

// Views that walkTo may start from as they stand; every other view is treated as a close-up and
// left first.
bool isRoom(const std::string& view) {
  return view == "main" || view == "f1" || view == "f2" || view == "f3";
}

}  // namespace

// The classes are registered before the library that takes them is built. Setup, classes and
// library last through restarts; start replaces only the host.
HintGame::HintGame(const std::string& assets) : assets_(assets), setup_(gameSetup(assets)) {
  setup_.registerClasses(classes_);
  library_ = std::make_unique<lk::AssetLibrary>(assets_, classes_);
  start();
}

void HintGame::start() {
  // Destroys the old host before the new one is built; plain assignment would have both alive for
  // a moment. Pointers into the old runtime are dead from here on.
  host_.reset();
  host_ = std::make_unique<lk::HeadlessHost>(*library_);
  lk::HostOptions options;
  options.headless = true;
  options.assets = assets_;
  lk::prepareGame(setup_, runtime(), options);
  runtime().start(setup_.rootDefinition);
}

// Each call parses its line as a script of its own and runs it with a new runner, so whatever must
// last from one line to the next has to live in the host.
std::string HintGame::run(const std::string& line) {
  if (line == "restart") {
    start();
    return "";
  }
  if (line == "check" || line.empty() || line[0] == '#') return "";
  std::string error;
  lk::ScriptLanguage language(setup_);
  auto script = lk::parseScript(line + "\n", "hints.script", language, &error);
  if (!script) return error;
  std::ostringstream err;
  lk::ScriptRunner runner(*host_, setup_, err);
  if (runner.run(*script) != 0) return err.str();
  return "";
}

PlayScreen* HintGame::screen() {
  lk::DisplayObject* root = runtime().root();
  // A missing object and one of another type both give nullptr, and a play screen that is off the
  // stage counts as gone.
  auto* s = root ? dynamic_cast<PlayScreen*>(root->descendant("gameAll.games")) : nullptr;
  return s && s->onStage() ? s : nullptr;
}

std::string HintGame::screenLabel() {
  lk::DisplayObject* root = runtime().root();
  auto* flow = root ? dynamic_cast<lk::Clip*>(root->child("gameAll")) : nullptr;
  // Without a root or flow clip the label is empty, which settle treats like an unknown screen: it
  // waits and looks again.
  return flow ? flow->shownLabel() : std::string();
}

namespace {

class Player {
 public:
  Player(HintGame& game, const HintPlayerOptions& options, HintPlayerResult& result)
      : game_(game), options_(options), result_(result) {}

  bool play(const std::string& line) {
    // Recorded before it runs, so a line that fails is the last one in the list.
    result_.lines.push_back(line);
    std::string why = game_.run(line);
    if (!why.empty()) result_.why = why;
    return why.empty();
  }
  bool fail(const std::string& why) {
    result_.why = why;
    return false;
  }

  // Paths start below gameAll; nullptr when a part of the way is missing.
  lk::DisplayObject* at(const std::string& path) {
    lk::DisplayObject* root = game_.runtime().root();
    lk::DisplayObject* flow = root ? root->child("gameAll") : nullptr;
    return flow ? flow->descendant(path) : nullptr;
  }
  bool shown(const std::string& path) {
    // One hidden ancestor hides the object. A path that leads nowhere skips the loop and is caught
    // by the last line.
    for (lk::DisplayObject* o = at(path); o; o = o->parent())
      if (!o->visible()) return false;
    return at(path) != nullptr;
  }

  // Waits while an animation holds the play screen's input, as a player waits for it to end.
  bool waitForInput() {
    for (int waited = 0; waited < kLockWaitMs; waited += 100) {
      PlayScreen* s = game_.screen();
      // A play screen that has gone also ends the wait with true, so callers that need it must
      // check for it themselves.
      if (!s || !s->swipe) return true;
      if (!play("wait 100")) return false;
    }
    return fail("the play screen's input stayed locked for " + std::to_string(kLockWaitMs / 1000) + " s");
  }

  // Whatever covers the game is closed, and the game is reached from any screen: true once the play
  // screen is shown and free, or the game is won (won_).
  bool settle() {
    // Each round deals with one thing and looks again, since closing one cover may uncover
    // another. The order matters: covers over the whole game come first, then the screens by
    // label, then panels on the play screen, and the input lock last.
    for (int round = 0; round < 30; ++round) {
      if (game_.exited() && !play("restart")) return false;
      const std::string label = game_.screenLabel();
      bool acted = true;
      if (shown("exitBg")) acted = play("tap exitBg.conBtn");
      else if (shown("soundMc")) acted = play("tap soundMc.cls");
      else if (label == "cong") return won_ = true;
      else if (label == "start") acted = play("tap playbtn");
      else if (label == "ins") acted = play("tap backBut");
      else if (label == "how") acted = play("tap skipbtn") && (!options_.paced || play("wait 300"));
      else if (label != "game") acted = play("wait 100");
      else if (!game_.screen()) acted = play("wait 100");
      else if (shown("games.wthrough1"))
        acted = play(shown("games.wthrough1.wclsBtn") ? "tap games.wthrough1.wclsBtn" : "key back");
      else if (shown("games.hintCard")) acted = play("tap games.hintCard.clsBtn");
      else if (panelOut("games.moreMc", -600)) acted = play("tap games.moreMc.closeBtn") && play("wait 300");
      else if (panelOut("games.catMc", 600)) acted = play("tap games.catMc.closeBtn") && play("wait 300");
      else if (panelOut("games.instMc", -470)) acted = play("tap games.instMc.clsBtn") && play("wait 300");
      else if (shown("games.HelpMc")) acted = play("tap games.HelpMc.clsBtn");
      else if (game_.screen()->swipe) acted = waitForInput();
      else return true;
      if (!acted) return false;
    }
    return fail("the game could not be brought back to play (screen " + game_.screenLabel() + ")");
  }
  bool panelOut(const std::string& path, double rest) {
    lk::DisplayObject* p = at(path);
    // Being visible is not enough to count as out. The comparison is exact, so a panel still on
    // its way counts too: with a rest of -600, a y of -599 is out.
    return p && p->visible() && p->y() != rest;
  }

  // A bar icon is tapped or carried only where it can be seen: the bar's arrows slide it into sight.
  bool bringIntoSight(const std::string& line) {
    const std::string marker = "games.speedControl.";
    auto from = line.find(marker);
    if (from == std::string::npos) return true;
    from += marker.size();
    // The name runs to the next space. In a tap it ends the line, so find gives npos and substr
    // stops at the end of the string.
    const std::string icon = line.substr(from, line.find(' ', from) - from);
    for (int tries = 0; tries < 60; ++tries) {
      lk::DisplayObject* o = at("games.speedControl." + icon);
      if (!o) return true;  // the line itself will say what is wrong
      // From 99 to 401, both included, an icon is in sight. Otherwise one short press of an arrow
      // moves the bar and the position is read afresh on the next try.
      if (o->x() < 99) {
        if (!(play("press games.Larrow") && play("wait 100") && play("release"))) return false;
      } else if (o->x() > 401) {
        if (!(play("press games.Rarrow") && play("wait 100") && play("release"))) return false;
      } else {
        return true;
      }
    }
    return fail("the icon " + icon + " could not be brought into sight in the bar");
  }

  bool act(const std::string& line) {
    bool touches = line.rfind("tap ", 0) == 0 || line.rfind("carry ", 0) == 0 || line.rfind("drag ", 0) == 0;
    if (touches && options_.paced && !play("wait " + std::to_string(kPacedTapMs))) return false;
    // The lock is waited out first, because the arrow presses need the input as well.
    if (touches && !(waitForInput() && bringIntoSight(line))) return false;
    return play(line);
  }

  // To the step's view by the navigation. A close-up is entered afresh (what a lock or a puzzle holds
  // half done lasts only while its view is shown), so a player standing in it steps out first.
  bool walkTo(const SolutionStep& step) {
    // Needs the play screen to be shown, as run has made sure of before the step.
    PlayScreen* s = game_.screen();
    std::string here = s->shownLabel();
    if (here == step.view && !isRoom(here)) {
      for (const PlayScreen::Way& w : s->waysOneStepFrom(here)) {
        if (w.tap == "downbtn" || w.tap == "closebtn" || w.tap == "closebtn1") {
          if (!act("tap games." + w.tap) || !settle()) return false;
          break;
        }
      }
      // The tap and settle may have changed the screen, so both pointer and view are read again;
      // the route then leads back into the close-up.
      s = game_.screen();
      if (!s) return fail("the play screen went away while leaving " + here);
      here = s->shownLabel();
    }
    auto route = HintService::route(*s, here, step.view);
    if (!route) return fail("step " + step.name + ": no way from " + here + " to " + step.view);
    for (const PlayScreen::Way& w : *route) {
      if (!act("tap games." + w.tap) || !waitForInput()) return false;
      if (!game_.screen()) return fail("the play screen went away on the way to " + step.view);
    }
    return true;
  }

  bool takeStep(const SolutionStep& step) {
    if (options_.onStep) options_.onStep(step.name);
    // Noted before anything is played, so after a failure the last name is the step that failed.
    result_.steps.push_back(step.name);
    if (options_.paced && !(play("chapter " + step.title) && play("caption " + step.answer))) return false;
    if (!walkTo(step)) return false;
    // Which lines play is decided as the step begins: a door the player closed is opened again.
    const MyVar& state = myVar(game_.runtime());
    std::vector<const SolutionStep::Line*> lines;
    for (const SolutionStep::Line& l : step.action)
      if (!l.when || l.when->holds(state)) lines.push_back(&l);
    for (const SolutionStep::Line* l : lines) {
      // The message is put together from the old reason before fail overwrites it.
      if (!act(l->script)) return fail("step " + step.name + " (" + step.file + ":" + std::to_string(l->line) +
                                       "): " + result_.why);
      // The winning line leaves the play screen, so lines after it would have nothing to act on.
      if (!game_.screen() && game_.screenLabel() == "cong") break;
    }
    if (options_.paced && step.clue && !play("wait " + std::to_string(kPacedClueMs))) return false;
    if (options_.paced && !play("caption")) return false;
    if (game_.screenLabel() == "cong") return true;
    if (!waitForInput()) return false;
    // Without this check, a step that changed nothing could be hinted again and again until
    // kMaxSteps ran out.
    if (!step.done.holds(myVar(game_.runtime())))
      return fail("step " + step.name + " was played but is not done (" + step.done.text() + " is false)");
    return true;
  }

  void run() {
    for (int n = 0; n < kMaxSteps; ++n) {
      if (!settle()) return;
      if (won_) {
        // Set before the closing caption, so trouble with that does not undo the win.
        result_.escaped = true;
        if (options_.paced && play("caption You are out of the house. Well done!")) play("wait 3000");
        return;
      }
      PlayScreen* s = game_.screen();
      HintService* hints = s ? hintService(*s) : nullptr;
      if (!hints) {
        fail("the game has no hint service");
        return;
      }
      HintService::Choice choice = hints->next(*s);
      if (!choice.step) {
        fail("no step is possible and the game is not won (view " + s->shownLabel() + ")");
        return;
      }
      if (!takeStep(*choice.step)) return;
    }
    fail("more than " + std::to_string(kMaxSteps) + " steps without escaping");
  }

 private:
  HintGame& game_;
  const HintPlayerOptions& options_;
  HintPlayerResult& result_;
  // Set by settle and read by run, which ends the loop on it.
  bool won_ = false;
};

}  // namespace

HintPlayerResult playOnHints(HintGame& game, const HintPlayerOptions& options) {
  HintPlayerResult result;
  Player(game, options, result).run();
  return result;
}
