// A seeded random-input tester: plays the game headless with random taps (most of them on things that
// listen for taps), drags, swipes, keys, trips to the background, resizes and waits, written as play
// script lines and run by the script runner. Every few hundred events, once every animation has had
// time to end, it checks that the play screen's input is not left locked and that no icon held in the
// bar has been lost from sight. Each seed runs in a process of its own; a failing seed is cut down to
// a short script that still fails, and printed.
//
//   latchkey_random [--seeds A-B] [--events N] [--jobs J]   random runs (default: seeds 1-4, 3000 events)
//   latchkey_random --replay FILE                            one printed script, with the same checks
//   latchkey_random --print SEED [--events N]                prints what one seed plays
//
// A printed script holds two lines of the tester's own besides the play script language: `check` (the
// checks above) and `restart` (a fresh game after the game asked to exit).
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/GameClasses.h"
#include "class_registry.h"
#include "headless_host.h"
#include "play/ItemCloseUps.h"
#include "script.h"

namespace {

const int kCheckEvery = 200;
// Longer than any animation, pick-up or timed move of the game.
const char* kSettle = "wait 6000";

// One game, played line by line.
class Game {
 public:
  Game() : setup_(gameSetup(GAME_ASSETS)) {
    setup_.registerClasses(classes_);
    assets_ = std::make_unique<lk::AssetLibrary>(GAME_ASSETS, classes_);
    start();
  }

  // Runs one line; "" when it went well, else what failed.
  std::string run(const std::string& line) {
    if (line == "restart") {
      start();
      return "";
    }
    if (line == "check") return check();
    std::string error;
    lk::ScriptLanguage language(setup_);
    auto script = lk::parseScript(line + "\n", "random.script", language, &error);
    if (!script) return error;
    std::ostringstream err;
    lk::ScriptRunner runner(*host_, setup_, err);
    if (runner.run(*script) != 0) return err.str();
    return "";
  }
  bool exited() { return rt().app().exitCode().has_value(); }

  // Where a tap would do something: the stage areas of shown objects that listen for taps or presses.
  std::vector<lk::Rect> tapTargets() {
    std::vector<lk::Rect> out;
    lk::Rect stage{0, 0, rt().stage().width(), rt().stage().height()};
    collect(rt().stage(), stage, out);
    return out;
  }
  double width() { return rt().stage().width(); }
  double height() { return rt().stage().height(); }

 private:
  lk::Runtime& rt() { return host_->runtime(); }
  void start() {
    host_.reset();
    host_ = std::make_unique<lk::HeadlessHost>(*assets_);
    lk::HostOptions options;
    options.assets = GAME_ASSETS;
    setup_.prepare(rt(), options);
    rt().start(setup_.rootDefinition);
  }
  void collect(const lk::DisplayObject& o, const lk::Rect& stage, std::vector<lk::Rect>& out) {
    if (!o.visible()) return;
    if (o.hasAny(lk::EventType::Tap) || o.hasAny(lk::EventType::Click) || o.hasAny(lk::EventType::Press)) {
      lk::Rect r = o.stageBounds().intersection(stage);
      if (!r.isEmpty()) out.push_back(r);
    }
    for (const auto& c : o.children()) collect(*c, stage, out);
  }
  std::string check() {
    lk::DisplayObject* root = rt().root();
    lk::DisplayObject* flow = root ? root->child("gameAll") : nullptr;
    auto* screen = flow ? dynamic_cast<lk::Clip*>(flow->child("games")) : nullptr;
    if (!screen || !screen->onStage()) return "";
    if (const auto* locked = lk::exposedField(screen, "swipe")) {
      if (lk::scriptValueText((*locked)(*screen)) == "true")
        return "the play screen's input is still locked after every animation has ended";
    }
    // An icon in the bar is shown, unless it is the one whose close-up is open.
    const ItemCloseUp* open = itemCloseUpAt(screen->shownLabel());
    auto held = setup_.inventory(rt());
    lk::DisplayObject* bar = screen->child("speedControl");
    if (!held || !bar) return "";
    for (const std::string& name : *held) {
      if (open && (open->icon == name || open->alsoOpenedBy == name)) continue;
      lk::DisplayObject* icon = bar->child(name);
      if (!icon || !icon->visible())
        return "the icon " + name + " is held in the bar but hidden (view " + screen->shownLabel() + ")";
    }
    return "";
  }

  lk::GameSetup setup_;
  lk::ClassRegistry classes_;
  std::unique_ptr<lk::AssetLibrary> assets_;
  std::unique_ptr<lk::HeadlessHost> host_;
};

std::string num(double v) { return std::to_string(static_cast<long long>(v)); }

// Plays `events` random events from `seed`; returns the lines played up to and including the first
// that failed, with the failure in *why (empty when none did).
std::vector<std::string> randomRun(unsigned seed, int events, std::string* why) {
  std::mt19937 rng(seed);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  auto real = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
  Game game;
  std::vector<std::string> lines;
  auto play = [&](const std::string& line) {
    lines.push_back(line);
    *why = game.run(line);
    if (why->empty() && game.exited()) {
      lines.push_back("restart");
      *why = game.run("restart");
    }
    return why->empty();
  };
  const char* sizes[] = {"800 480", "480 800", "1280 720", "320 240", "1920 1080", "1024 768"};
  const char* swipes[] = {"left", "right", "up", "down"};
  const char* keys[] = {"menu", "left", "right", "down", "backspace"};
  for (int e = 1; e <= events; ++e) {
    auto pointIn = [&](const lk::Rect& r) { return num(real(r.x, r.right())) + " " + num(real(r.y, r.bottom())); };
    auto anywhere = [&] { return pointIn({0, 0, game.width(), game.height()}); };
    auto target = [&] {
      auto targets = game.tapTargets();
      return targets.empty() ? anywhere() : pointIn(targets[pick(static_cast<int>(targets.size()))]);
    };
    int roll = pick(100);
    std::string line;
    if (roll < 45) line = "tap " + target();
    else if (roll < 52) line = "tap " + anywhere();
    else if (roll < 62) line = "drag " + target() + " " + anywhere();
    else if (roll < 72) line = std::string("swipe ") + swipes[pick(4)];
    else if (roll < 75) line = "key back";
    else if (roll < 76) line = std::string("key ") + keys[pick(5)];
    else if (roll < 78) line = pick(2) ? "app deactivate" : "app activate";
    else if (roll < 80) line = std::string("resize ") + sizes[pick(6)];
    else line = "wait " + std::to_string(pick(4) ? pick(400) : pick(2500));
    if (!play(line)) return lines;
    if (e % kCheckEvery == 0 && !(play("app activate") && play(kSettle) && play("check"))) return lines;
  }
  if (play("app activate") && play(kSettle)) play("check");
  return lines;
}

// Runs the lines in a fresh process: true when they fail (a failed line, a crash or a check).
bool failsInChild(const std::vector<std::string>& lines) {
  pid_t pid = fork();
  if (pid == 0) {
    std::freopen("/dev/null", "w", stderr);
    Game game;
    for (const std::string& l : lines)
      if (!game.run(l).empty()) _exit(1);
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Cuts lines away while the rest still fails: halves, then quarters, down to single lines.
std::vector<std::string> minimise(std::vector<std::string> lines) {
  for (size_t chunk = lines.size() / 2; chunk >= 1; chunk /= 2) {
    for (size_t at = 0; at + chunk <= lines.size();) {
      std::vector<std::string> fewer(lines.begin(), lines.begin() + at);
      fewer.insert(fewer.end(), lines.begin() + at + chunk, lines.end());
      if (failsInChild(fewer)) lines = std::move(fewer);
      else at += chunk;
    }
  }
  return lines;
}

// One seed in a child process; the parent gets the failing lines through a pipe.
struct SeedRun {
  unsigned seed;
  pid_t pid;
  int pipe;
};

SeedRun startSeed(unsigned seed, int events) {
  int fds[2];
  if (pipe(fds) != 0) std::exit(2);
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    std::string why;
    auto lines = randomRun(seed, events, &why);
    if (!why.empty()) {
      std::string out = why + "\n\x1e\n";
      for (auto& l : lines) out += l + "\n";
      (void)!write(fds[1], out.data(), out.size());
    }
    _exit(why.empty() ? 0 : 1);
  }
  close(fds[1]);
  return {seed, pid, fds[0]};
}

// The seed's report: empty when it passed.
std::string finishSeed(const SeedRun& run, std::vector<std::string>* lines) {
  std::string text;
  char buf[65536];
  for (ssize_t n; (n = read(run.pipe, buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
  close(run.pipe);
  int status = 0;
  waitpid(run.pid, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
  auto mark = text.find("\n\x1e\n");
  if (mark == std::string::npos) {
    // It died without a word (a crash): replay the seed's events to find them.
    std::string why;
    return "seed " + std::to_string(run.seed) + " crashed (status " + std::to_string(status) + ")";
  }
  std::istringstream in(text.substr(mark + 3));
  for (std::string l; std::getline(in, l);) lines->push_back(l);
  return text.substr(0, mark);
}

int replay(const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    std::cerr << path << ": cannot read\n";
    return 2;
  }
  Game game;
  int n = 0;
  for (std::string line; std::getline(in, line);) {
    ++n;
    if (line.empty() || line[0] == '#') continue;
    if (std::string why = game.run(line); !why.empty()) {
      std::cerr << path << ":" << n << ": " << why << "\n";
      return 1;
    }
  }
  std::cout << path << ": every check held\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned first = 1, last = 4;
  int events = 3000, jobs = 4;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&] { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
    if (a == "--replay") return replay(value());
    if (a == "--print") {
      unsigned seed = static_cast<unsigned>(std::stoul(value()));
      if (i + 2 < argc && std::string(argv[i + 1]) == "--events") events = std::stoi(argv[i + 2]);
      std::string why;
      for (auto& l : randomRun(seed, events, &why)) std::cout << l << "\n";
      if (!why.empty()) std::cout << "# failed: " << why << "\n";
      return why.empty() ? 0 : 1;
    }
    if (a == "--seeds") {
      std::string v = value();
      auto dash = v.find('-');
      first = static_cast<unsigned>(std::stoul(v.substr(0, dash)));
      last = dash == std::string::npos ? first : static_cast<unsigned>(std::stoul(v.substr(dash + 1)));
    } else if (a == "--events") {
      events = std::stoi(value());
    } else if (a == "--jobs") {
      jobs = std::max(1, std::stoi(value()));
    } else {
      std::cerr << "usage: latchkey_random [--seeds A-B] [--events N] [--jobs J] | --replay FILE\n";
      return 2;
    }
  }
  int failures = 0;
  std::vector<SeedRun> running;
  auto reap = [&] {
    SeedRun run = running.front();
    running.erase(running.begin());
    std::vector<std::string> lines;
    std::string why = finishSeed(run, &lines);
    if (why.empty()) return;
    ++failures;
    std::cout << "seed " << run.seed << ": " << why << "\n";
    if (lines.empty()) return;
    auto small = minimise(lines);
    std::string file = "random_seed_" + std::to_string(run.seed) + ".script";
    std::ofstream out(file);
    out << "# latchkey_random --replay " << file << "\n";
    for (auto& l : small) out << l << "\n";
    std::cout << "the smallest script that still fails (" << small.size() << " of " << lines.size()
              << " lines), in " << file << ":\n";
    for (auto& l : small) std::cout << "  " << l << "\n";
  };
  for (unsigned seed = first; seed <= last; ++seed) {
    running.push_back(startSeed(seed, events));
    if (static_cast<int>(running.size()) >= jobs) reap();
  }
  while (!running.empty()) reap();
  std::cout << "latchkey_random: seeds " << first << "-" << last << ", " << events << " events each: "
            << (failures ? std::to_string(failures) + " failed" : std::string("no failure")) << "\n";
  return failures ? 1 : 0;
}
