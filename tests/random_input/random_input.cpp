// A seeded random-input tester: plays the game headless with random taps (most of them on things that
// listen for taps), drags, swipes, keys, trips to the background, resizes and waits, written as play
// script lines and run by the script runner. Every few hundred events, once every animation has had
// time to end, it checks that the play screen's input is not left locked and that no icon held in the
// bar has been lost from sight. Each seed runs in a process of its own; a failing seed is cut down to
// a short script that still fails, and printed.
//
//   latchkey_random [--seeds A-B] [--events N] [--jobs J] [--seconds S]
//                                                            random runs (default: seeds 1-4, 3000 events,
//                                                            600 s a seed)
//   latchkey_random --replay FILE                            one printed script, with the same checks
//   latchkey_random --print SEED [--events N]                prints what one seed plays
//   latchkey_random ... --fault-at N crash|hang              (the tester's own tests) every seed crashes
//                                                            or hangs at event N
//
// A printed script holds two lines of the tester's own besides the play script language: `check` (the
// checks above) and `restart` (a fresh game after the game asked to exit).
//
// The games run as the command line's headless mode runs them (no audio output, for the video player
// too). A seed that takes longer than its time limit fails and is reported with the lines it had played;
// a seed that crashes is cut down from the lines it had played, as a failing one is.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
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
#include "play/InventoryBar.h"
#include "state/House.h"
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
    // The tester's own tests: a game that dies, and one that never comes back.
    if (line == "crash") std::abort();
    if (line == "hang")
      for (;;) pause();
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
    options.headless = true;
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
    const ItemCloseUp* open = house(*screen).closeUpAt(screen->shownLabel());
    auto* bar = screen->childAs<InventoryBar>("speedControl");
    if (!bar) return "";
    for (const std::string& name : bar->iconNamesLeftToRight()) {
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
// that failed, with the failure in *why (empty when none did). Each line goes to `played` before it
// runs, so that a run that crashes or hangs on it still tells what it played.
struct Fault {
  int at = 0;         // the event before which it is played; 0: none
  std::string line;   // "crash" or "hang"
};

std::vector<std::string> randomRun(unsigned seed, int events, std::string* why,
                                   const std::function<void(const std::string&)>& played = {}, Fault fault = {}) {
  std::mt19937 rng(seed);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  auto real = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
  Game game;
  std::vector<std::string> lines;
  auto play = [&](const std::string& line) {
    lines.push_back(line);
    if (played) played(line);
    *why = game.run(line);
    if (why->empty() && game.exited()) {
      lines.push_back("restart");
      if (played) played("restart");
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
    if (e == fault.at && !play(fault.line)) return lines;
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

// Runs the lines in a fresh process: true when they fail (a failed line, a crash, a check, or more than
// `seconds` of real time).
bool failsInChild(const std::vector<std::string>& lines, int seconds) {
  pid_t pid = fork();
  if (pid == 0) {
    std::freopen("/dev/null", "w", stderr);
    alarm(static_cast<unsigned>(seconds));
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
std::vector<std::string> minimise(std::vector<std::string> lines, int seconds) {
  for (size_t chunk = lines.size() / 2; chunk >= 1; chunk /= 2) {
    for (size_t at = 0; at + chunk <= lines.size();) {
      std::vector<std::string> fewer(lines.begin(), lines.begin() + at);
      fewer.insert(fewer.end(), lines.begin() + at + chunk, lines.end());
      if (failsInChild(fewer, seconds)) lines = std::move(fewer);
      else at += chunk;
    }
  }
  return lines;
}

// One seed in a child process. It writes every line to the pipe as it plays it ("L line"), then, when
// one failed, why ("F why"): the parent has the lines even when the child dies or hangs on one.
struct SeedRun {
  unsigned seed;
  pid_t pid;
  int pipe;
  std::chrono::steady_clock::time_point started;
  std::string text;  // what came through the pipe so far
  bool closed = false;
};

SeedRun startSeed(unsigned seed, int events, const Fault& fault) {
  int fds[2];
  if (pipe(fds) != 0) std::exit(2);
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    auto send = [fd = fds[1]](const std::string& text) {
      for (size_t at = 0; at < text.size();) {
        ssize_t n = write(fd, text.data() + at, text.size() - at);
        if (n <= 0) _exit(3);
        at += static_cast<size_t>(n);
      }
    };
    std::string why;
    randomRun(seed, events, &why, [&](const std::string& line) { send("L " + line + "\n"); }, fault);
    if (!why.empty()) {
      for (size_t at; (at = why.find('\n')) != std::string::npos;) why[at] = ' ';
      send("F " + why + "\n");
    }
    _exit(why.empty() ? 0 : 1);
  }
  close(fds[1]);
  fcntl(fds[0], F_SETFL, O_NONBLOCK);
  return {seed, pid, fds[0], std::chrono::steady_clock::now(), {}, false};
}

// Reads what the pipe holds now; false once it is closed.
bool drain(SeedRun& run) {
  char buf[65536];
  for (;;) {
    ssize_t n = read(run.pipe, buf, sizeof buf);
    if (n > 0) {
      run.text.append(buf, static_cast<size_t>(n));
      continue;
    }
    if (n == 0) run.closed = true;
    return !run.closed;
  }
}

// The seed's report once it has ended (killed at its time limit when `overTime`): empty when it passed;
// the lines it played into *lines.
std::string finishSeed(SeedRun& run, bool overTime, int seconds, std::vector<std::string>* lines) {
  if (overTime) kill(run.pid, SIGKILL);
  int status = 0;
  waitpid(run.pid, &status, 0);
  while (drain(run)) {
  }
  close(run.pipe);
  std::string why;
  std::istringstream in(run.text);
  for (std::string l; std::getline(in, l);) {
    if (l.rfind("L ", 0) == 0) lines->push_back(l.substr(2));
    if (l.rfind("F ", 0) == 0) why = l.substr(2);
  }
  if (overTime) return "took longer than " + std::to_string(seconds) + " s (killed)";
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
  if (!why.empty()) return why;
  if (WIFSIGNALED(status)) return std::string("crashed (") + strsignal(WTERMSIG(status)) + ")";
  return "ended with status " + std::to_string(WEXITSTATUS(status));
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
  int events = 3000, jobs = 4, seconds = 600;
  Fault fault;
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
    } else if (a == "--seconds") {
      seconds = std::max(1, std::stoi(value()));
    } else if (a == "--fault-at") {
      // For the tester's own tests: at event N every seed plays "crash" or "hang".
      fault.at = std::stoi(value());
      fault.line = value();
      if (fault.line != "crash" && fault.line != "hang") {
        std::cerr << "--fault-at N takes crash or hang\n";
        return 2;
      }
    } else {
      std::cerr << "usage: latchkey_random [--seeds A-B] [--events N] [--jobs J] [--seconds S] | --replay FILE\n";
      return 2;
    }
  }
  int failures = 0;
  std::vector<SeedRun> running;
  auto report = [&](SeedRun& run, bool overTime) {
    std::vector<std::string> lines;
    std::string why = finishSeed(run, overTime, seconds, &lines);
    if (why.empty()) return;
    ++failures;
    std::cout << "seed " << run.seed << ": " << why << "\n";
    if (lines.empty()) return;
    // A hang is reported as it was played: cutting it down would wait out the limit at every try.
    auto small = overTime ? lines : minimise(lines, seconds);
    std::string file = "random_seed_" + std::to_string(run.seed) + ".script";
    std::ofstream out(file);
    out << "# latchkey_random --replay " << file << "\n";
    for (auto& l : small) out << l << "\n";
    if (overTime)
      std::cout << "the " << lines.size() << " lines it played, the last one unfinished, in " << file << "\n";
    else
      std::cout << "the smallest script that still fails (" << small.size() << " of " << lines.size()
                << " lines), in " << file << ":\n";
    for (size_t i = small.size() > 40 ? small.size() - 40 : 0; i < small.size(); ++i)
      std::cout << "  " << small[i] << "\n";
  };
  unsigned next = first;
  while (next <= last || !running.empty()) {
    while (next <= last && static_cast<int>(running.size()) < jobs) running.push_back(startSeed(next++, events, fault));
    std::vector<pollfd> fds;
    for (auto& run : running) fds.push_back({run.pipe, POLLIN, 0});
    poll(fds.data(), fds.size(), 200);
    for (size_t i = 0; i < running.size();) {
      SeedRun& run = running[i];
      bool open = drain(run);
      bool overTime = std::chrono::steady_clock::now() - run.started > std::chrono::seconds(seconds);
      if (open && !overTime) {
        ++i;
        continue;
      }
      report(run, open && overTime);
      running.erase(running.begin() + static_cast<long>(i));
    }
  }
  std::cout << "latchkey_random: seeds " << first << "-" << last << ", " << events << " events each: "
            << (failures ? std::to_string(failures) + " failed" : std::string("no failure")) << "\n";
  return failures ? 1 : 0;
}
