// Start-up to the first title frame: in process headless, and as whole processes headless and in the window.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/GameClasses.h"
#include "headless_host.h"
#include "tests/headless_game.h"

extern char** environ;

namespace {

// In process, headless: the game's own work from its assets to the drawn title, libraries loaded.
void BM_StartupHeadlessInProcessToTitleFrame(benchmark::State& state) {
  for (auto _ : state) {
    HeadlessGame g;
    g.start();
    g.host->advance(1000.0 / lk::kFrameRate);  // on to the title frame
    cairo_surface_t* frame = g.host->frame();
    benchmark::DoNotOptimize(frame);
  }
}
BENCHMARK(BM_StartupHeadlessInProcessToTitleFrame)->Unit(benchmark::kMillisecond);

double monotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

// One run of the game's whole process on a script that shows the title and ends: the time from its
// start (exec) to the first frame it shows, as the game itself marks it (LATCHKEY_FIRST_FRAME_FD), to
// its exit, and its peak resident memory.
struct FirstFrameRun {
  double toFrameMs = 0, toExitMs = 0, peakMb = 0;
};

// The game started with the write end of a pipe named by the environment variable `markVariable`
// (any such variable of ours dropped); the read end is returned open, the write end closed here.
struct StartedGame {
  pid_t pid = -1;
  int marks = -1;
  double startNs = 0;
};

std::optional<StartedGame> startGameWithMarks(std::vector<std::string> args, const std::string& markVariable,
                                              std::string* error) {
  int marks[2];
  if (pipe(marks) != 0) {
    *error = "no pipe";
    return std::nullopt;
  }
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::string_view(*e).rfind(markVariable + "=", 0) != 0) env.emplace_back(*e);
  env.push_back(markVariable + "=" + std::to_string(marks[1]));
  std::vector<char*> argv, envp;
  args.insert(args.begin(), LATCHKEY_EXE);
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, marks[0]);
  StartedGame game;
  game.startNs = monotonicNs();
  int spawned = posix_spawn(&game.pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(marks[1]);
  if (spawned != 0) {
    close(marks[0]);
    *error = "cannot start the game";
    return std::nullopt;
  }
  game.marks = marks[0];
  return game;
}

std::optional<FirstFrameRun> runToFirstFrame(std::vector<std::string> args, std::string* error) {
  auto game = startGameWithMarks(std::move(args), "LATCHKEY_FIRST_FRAME_FD", error);
  if (!game) return std::nullopt;
  const int marks = game->marks;
  const pid_t pid = game->pid;
  const double start = game->startNs;
  std::string said;
  char buffer[64];
  for (ssize_t n; (n = read(marks, buffer, sizeof buffer)) != 0;)
    if (n > 0) said.append(buffer, static_cast<size_t>(n));
    else if (errno != EINTR) break;
  close(marks);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  double end = monotonicNs();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    *error = "the game did not reach its title";
    return std::nullopt;
  }
  FirstFrameRun run;
  try {
    run.toFrameMs = (std::stod(said) - start) / 1e6;
  } catch (const std::exception&) {
    *error = "the game marked no first frame";
    return std::nullopt;
  }
  run.toExitMs = (end - start) / 1e6;
  run.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
  return run;
}

// Times start-up to the first frame: the benchmark's time is exec to that frame.
void startupToFirstFrame(benchmark::State& state, const std::string& script, std::vector<std::string> args) {
  std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("latchkey_first_frame_" + std::to_string(getpid()) + ".script");
  std::ofstream(file) << script;
  args.push_back("--script");
  args.push_back(file.string());
  double exitMs = 0, peakMb = 0;
  for (auto _ : state) {
    std::string error;
    auto run = runToFirstFrame(args, &error);
    if (!run) {
      state.SkipWithError(error.c_str());
      break;
    }
    state.SetIterationTime(run->toFrameMs / 1000.0);
    exitMs += run->toExitMs;
    peakMb = std::max(peakMb, run->peakMb);
  }
  std::filesystem::remove(file);
  state.counters["exec_to_exit_ms"] = benchmark::Counter(exitMs, benchmark::Counter::kAvgIterations);
  state.counters["peak_rss_MB"] = peakMb;
}

// The whole headless process: exec to the title drawn (a pixel check makes it draw the frame).
void BM_StartupHeadlessToTitleFrame(benchmark::State& state) {
  startupToFirstFrame(state, "wait 34\nexpect pixel 0 0 #000000 255\nexpect screen start\n",
                      {"--headless"});
}
BENCHMARK(BM_StartupHeadlessToTitleFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// The whole program in its window: exec to the title's first frame presented (SDL, the window, the
// assets the title needs, the frame composed and sent).
void BM_StartupWindowToTitleFrame(benchmark::State& state) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no display (run under xvfb-run)");
    return;
  }
  startupToFirstFrame(state, "wait 34\nexpect screen start\n", {});
}
BENCHMARK(BM_StartupWindowToTitleFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// The game's process in its window, composed as `auto` chooses (in memory under Xvfb): once `reach`
// has been played, the share of a core its threads take over ten seconds (SDL's audio thread with
// and without), and its memory then (resident now, and at most so far).
struct WindowRun {
  double share = 0, shareWithoutAudio = 0, rssMb = 0, peakMb = 0, threads = 0;
};

// Time on a core of the process's threads, in seconds; with `audio` false, without SDL's audio
// thread, which mixes the music whatever the screen shows.
double cpuSeconds(pid_t pid, bool audio) {
  double total = 0;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::string name;
    std::getline(std::ifstream(task.path() / "comm"), name);
    if (!audio && name.rfind("SDLAudio", 0) == 0) continue;
    std::ifstream stat(task.path() / "schedstat");
    double ns = 0;
    if (stat >> ns) total += ns / 1e9;
  }
  return error ? -1.0 : total;
}

// A line "Key:   N kB" of /proc/PID/status, in MB (a count for Threads).
double statusOf(pid_t pid, const std::string& key) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(key + ":", 0) == 0) {
      double v = std::stod(line.substr(key.size() + 1));
      return key == "Threads" ? v : v / 1024.0;
    }
  return 0;
}

bool runWindow(benchmark::State& state, const std::string& reach, const std::string& size, WindowRun* out) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no display (run under xvfb-run)");
    return false;
  }
  constexpr double kSettleS = 3, kMeasureS = 10;
  std::filesystem::path script = std::filesystem::temp_directory_path() / ("latchkey_window_" + std::to_string(getpid()) + ".script");
  std::ofstream(script) << "wait 500\n" << reach << "wait " << (kSettleS + kMeasureS + 2) * 1000 << "\n";
  std::string exe = LATCHKEY_EXE, flag = "--script", file = script.string(), sizeFlag = "--size", wh = size;
  char* argv[] = {exe.data(), flag.data(), file.data(), sizeFlag.data(), wh.data(), nullptr};
  pid_t pid;
  if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, environ) != 0) {
    state.SkipWithError("cannot start the game");
    return false;
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(kSettleS));
  double before = cpuSeconds(pid, true), beforeGame = cpuSeconds(pid, false);
  std::this_thread::sleep_for(std::chrono::duration<double>(kMeasureS));
  double after = cpuSeconds(pid, true), afterGame = cpuSeconds(pid, false);
  out->rssMb = statusOf(pid, "VmRSS");
  out->peakMb = statusOf(pid, "VmHWM");
  out->threads = statusOf(pid, "Threads");
  int status = 0;
  waitpid(pid, &status, 0);
  std::filesystem::remove(script);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || before < 0 || after < 0) {
    state.SkipWithError("the game did not reach the screen, or its time could not be read");
    return false;
  }
  out->share = (after - before) / kMeasureS * 100;
  out->shareWithoutAudio = (afterGame - beforeGame) / kMeasureS * 100;
  return true;
}

void windowIdleCpu(benchmark::State& state, const std::string& reach) {
  WindowRun run;
  for (auto _ : state)
    if (!runWindow(state, reach, "1920x1080", &run)) return;
  state.counters["core_percent_without_audio"] = run.shareWithoutAudio;
  state.counters["core_percent"] = run.share;
}
void BM_WindowIdleOnAStillScreen(benchmark::State& state) { windowIdleCpu(state, "tap insbtn\nexpect screen ins\n"); }
BENCHMARK(BM_WindowIdleOnAStillScreen)->Unit(benchmark::kMillisecond)->Iterations(1);
const char* const kToThePlayScreen = "tap playbtn\nexpect screen how\ntap skipbtn\nexpect screen game\n";
void BM_WindowIdleOnThePlayScreen(benchmark::State& state) { windowIdleCpu(state, kToThePlayScreen); }
BENCHMARK(BM_WindowIdleOnThePlayScreen)->Unit(benchmark::kMillisecond)->Iterations(1);

// The title's swinging sign in the window at 1920 x 1080: every thread's time a frame (30 a second).
void BM_WindowTitleAnimating1080(benchmark::State& state) {
  WindowRun run;
  for (auto _ : state)
    if (!runWindow(state, "", "1920x1080", &run)) return;
  state.counters["core_percent"] = run.share;
  state.counters["cpu_ms_a_frame"] = run.share / 100 * 1000 / 30;
}
BENCHMARK(BM_WindowTitleAnimating1080)->Unit(benchmark::kMillisecond)->Iterations(1);

// The play screen in the window before the walkthrough is opened: the whole process's memory.
void BM_WindowPlayScreenMemory(benchmark::State& state) {
  std::string size = std::to_string(state.range(0)) + "x" + std::to_string(state.range(1));
  WindowRun run;
  for (auto _ : state)
    if (!runWindow(state, kToThePlayScreen, size, &run)) return;
  state.counters["rss_MB"] = run.rssMb;
  state.counters["peak_rss_MB"] = run.peakMb;
  state.counters["threads"] = run.threads;
}
BENCHMARK(BM_WindowPlayScreenMemory)->Args({800, 480})->Args({1920, 1080})->Unit(benchmark::kMillisecond)->Iterations(1);

// The skip from the intro to the play screen in the game's own window process, composed as `auto`
// chooses: the time from the tap's release being taken to the first frame shown after it, as the game
// marks them (LATCHKEY_FRAME_MARKS_FD), every thread's time meanwhile (read from outside at the marks,
// so within a scheduling delay), and the whole process's peak memory (nothing opens the walkthrough).
struct EntryRun {
  double enterMs = -1, enterCpuMs = 0, slowestInputMs = 0, peakMb = 0;
};

bool runEntry(benchmark::State& state, const std::string& size, EntryRun* out) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no display (run under xvfb-run)");
    return false;
  }
  // Two taps of a press and a release each: the fourth input is the release on the skip button.
  constexpr int kSkipRelease = 4;
  std::filesystem::path script = std::filesystem::temp_directory_path() / ("latchkey_entry_" + std::to_string(getpid()) + ".script");
  std::ofstream(script) << "wait 500\ntap playbtn\nexpect screen how\nwait 1500\ntap skipbtn\nexpect screen game\nwait 1000\n";
  std::string error;
  auto game = startGameWithMarks({"--script", script.string(), "--size", size}, "LATCHKEY_FRAME_MARKS_FD", &error);
  if (!game) {
    state.SkipWithError(error.c_str());
    return false;
  }
  const pid_t pid = game->pid;
  // The marks as they come, so that the process's time can be read at the skip and at its frame.
  FILE* in = fdopen(game->marks, "r");
  int inputs = 0;
  double inputAt = -1, cpuAtInput = 0;
  char kind[16];
  long long at = 0;
  while (in && std::fscanf(in, "%15s %lld", kind, &at) == 2) {
    double ms = static_cast<double>(at) / 1e6;
    if (std::string_view(kind) == "input") {
      if (++inputs == kSkipRelease) cpuAtInput = cpuSeconds(pid, true);
      if (inputAt < 0) inputAt = ms;
    } else if (inputAt >= 0) {
      out->slowestInputMs = std::max(out->slowestInputMs, ms - inputAt);
      if (inputs == kSkipRelease && out->enterMs < 0) {
        out->enterMs = ms - inputAt;
        out->enterCpuMs = (cpuSeconds(pid, true) - cpuAtInput) * 1e3;
      }
      inputAt = -1;
    }
  }
  if (in) std::fclose(in);
  else close(game->marks);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  std::filesystem::remove(script);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || out->enterMs < 0) {
    state.SkipWithError("the game did not reach the play screen");
    return false;
  }
  out->peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
  return true;
}

void BM_WindowEnterThePlayScreen(benchmark::State& state) {
  std::string size = std::to_string(state.range(0)) + "x" + std::to_string(state.range(1));
  double enter = 0, cpu = 0, slowest = 0, peak = 0;
  for (auto _ : state) {
    EntryRun run;
    if (!runEntry(state, size, &run)) return;
    state.SetIterationTime(run.enterMs / 1000.0);
    enter = std::max(enter, run.enterMs);
    cpu = std::max(cpu, run.enterCpuMs);
    slowest = std::max(slowest, run.slowestInputMs);
    peak = std::max(peak, run.peakMb);
  }
  // Of the runs, the slowest entry, and its every thread's time.
  state.counters["enter_ms_slowest"] = enter;
  state.counters["enter_cpu_ms_all_threads"] = cpu;
  // From any tap taken to the frame after it (the title's and the intro's too).
  state.counters["slowest_input_to_frame_ms"] = slowest;
  state.counters["peak_rss_MB"] = peak;
}
BENCHMARK(BM_WindowEnterThePlayScreen)->Args({1920, 1080})->Args({800, 480})->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
