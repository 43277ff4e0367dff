// latchkey_hint_player: proves that the game can be won on hints alone, from the title and from the
// states that random play leaves behind.
//
//   latchkey_hint_player                              from the title; prints the steps it took
//   latchkey_hint_player --write FILE [--paced]       the same, and writes every line it played
//   latchkey_hint_player --seeds A-B [--events N] [--jobs J] [--random EXE]
//       for each seed the random-input tester plays N events (its --print), then the hint player must
//       escape from where they left the game. A failure prints the seed and the shortest random
//       prefix that still fails, followed by what the hint player played.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <iostream>
#include <string>
#include <vector>

#include "tests/hint_player/hint_player.h"

namespace {

std::vector<std::string> randomLines(const std::string& tester, unsigned seed, int events) {
  std::vector<std::string> lines;
  std::string command = "'" + tester + "' --print " + std::to_string(seed) + " --events " + std::to_string(events);
  FILE* out = popen(command.c_str(), "r");
  if (!out) return lines;
  std::string line;
  for (int c; (c = std::fgetc(out)) != EOF;) {
    if (c != '\n') {
      line += static_cast<char>(c);
      continue;
    }
    if (!line.empty() && line[0] != '#') lines.push_back(line);
    line.clear();
  }
  pclose(out);
  return lines;
}

// The random lines, then the hint player: "" when it escaped.
std::string escapesAfter(const std::vector<std::string>& prefix, HintPlayerResult* played) {
  HintGame game(GAME_ASSETS);
  for (const std::string& l : prefix) {
    // A line the random tester played went well there; it goes the same way here.
    if (std::string why = game.run(l); !why.empty()) return "the random prefix failed to replay: " + why;
    if (game.exited()) game.run("restart");
  }
  *played = playOnHints(game);
  return played->escaped ? std::string() : played->why;
}

// Cuts random lines away while the hint player still fails after them.
std::vector<std::string> cutDown(std::vector<std::string> lines) {
  HintPlayerResult ignored;
  for (size_t chunk = std::max<size_t>(lines.size() / 2, 1);; chunk /= 2) {
    for (size_t at = 0; at + chunk <= lines.size();) {
      std::vector<std::string> fewer(lines.begin(), lines.begin() + at);
      fewer.insert(fewer.end(), lines.begin() + at + chunk, lines.end());
      if (!escapesAfter(fewer, &ignored).empty())
        lines = std::move(fewer);
      else
        at += chunk;
    }
    if (chunk == 1) break;
  }
  return lines;
}

int fromTitle(const std::string& write, bool paced) {
  HintGame game(GAME_ASSETS);
  HintPlayerOptions options;
  options.paced = paced;
  HintPlayerResult r = playOnHints(game, options);
  if (!write.empty()) {
    std::ofstream out(write);
    out << "# The game won on hints alone, as latchkey_hint_player played it" << (paced ? ", paced" : "") << ".\n";
    for (const std::string& l : r.lines) out << l << "\n";
    out << (r.escaped ? "expect screen cong\n" : "");
  }
  std::cout << "latchkey_hint_player: " << r.steps.size() << " steps, " << r.lines.size() << " lines";
  if (!r.escaped) {
    std::cout << "\nFAILED after " << (r.steps.empty() ? std::string("no step") : "step " + r.steps.back()) << ": "
              << r.why << "\n";
    return 1;
  }
  std::cout << ": escaped from the title\n";
  return 0;
}

int seedRun(const std::string& tester, unsigned seed, int events) {
  std::vector<std::string> prefix = randomLines(tester, seed, events);
  if (prefix.empty()) {
    std::cout << "seed " << seed << ": the random tester printed nothing (" << tester << ")\n";
    return 1;
  }
  HintPlayerResult played;
  std::string why = escapesAfter(prefix, &played);
  if (why.empty()) return 0;
  std::vector<std::string> small = cutDown(prefix);
  HintPlayerResult again;
  std::string smallWhy = escapesAfter(small, &again);
  std::ostringstream report;
  report << "seed " << seed << ": the hint player did not escape: " << (smallWhy.empty() ? why : smallWhy) << "\n"
         << "the shortest random prefix that still fails (" << small.size() << " of " << prefix.size()
         << " lines), then the hint player's lines:\n";
  for (const std::string& l : small) report << "  " << l << "\n";
  report << "  # --- the hint player ---\n";
  for (const std::string& l : (smallWhy.empty() ? played : again).lines) report << "  " << l << "\n";
  std::cout << report.str() << std::flush;
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string write, tester = RANDOM_TESTER;
  bool paced = false, seeds = false;
  unsigned first = 1, last = 4;
  int events = 600, jobs = 4;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&] { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
    if (a == "--write") {
      write = value();
    } else if (a == "--paced") {
      paced = true;
    } else if (a == "--seeds") {
      seeds = true;
      std::string v = value();
      auto dash = v.find('-');
      first = static_cast<unsigned>(std::stoul(v.substr(0, dash)));
      last = dash == std::string::npos ? first : static_cast<unsigned>(std::stoul(v.substr(dash + 1)));
    } else if (a == "--events") {
      events = std::stoi(value());
    } else if (a == "--jobs") {
      jobs = std::max(1, std::stoi(value()));
    } else if (a == "--random") {
      tester = value();
    } else {
      std::cerr << "usage: latchkey_hint_player [--write FILE [--paced]] | --seeds A-B [--events N] [--jobs J] "
                   "[--random EXE]\n";
      return 2;
    }
  }
  if (!seeds) return fromTitle(write, paced);

  // One process a seed, a few at a time.
  int failures = 0;
  std::vector<std::pair<pid_t, unsigned>> running;
  auto reap = [&] {
    int status = 0;
    pid_t pid = wait(&status);
    auto it = std::find_if(running.begin(), running.end(), [pid](const auto& r) { return r.first == pid; });
    if (it == running.end()) return;
    if (WIFSIGNALED(status)) std::cout << "seed " << it->second << ": crashed (signal " << WTERMSIG(status) << ")\n";
    if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0)) ++failures;
    running.erase(it);
  };
  for (unsigned seed = first; seed <= last; ++seed) {
    std::cout << std::flush;
    pid_t pid = fork();
    if (pid == 0) _exit(seedRun(tester, seed, events));
    running.push_back({pid, seed});
    if (static_cast<int>(running.size()) >= jobs) reap();
  }
  while (!running.empty()) reap();
  std::cout << "latchkey_hint_player: seeds " << first << "-" << last << ", " << events << " random events each: "
            << (last - first + 1 - failures) << " escaped, " << failures << " failed\n";
  return failures ? 1 : 0;
}
