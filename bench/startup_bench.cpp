// Start-up to the first rendered title frame: in process headless, and as a whole window process.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/GameClasses.h"
#include "headless_host.h"
#include "tests/headless_game.h"

extern char** environ;

namespace {

void BM_StartupHeadlessToTitleFrame(benchmark::State& state) {
  for (auto _ : state) {
    HeadlessGame g;
    g.start();
    g.host->advance(1000.0 / lk::kFrameRate);  // on to the title frame
    cairo_surface_t* frame = g.host->frame();
    benchmark::DoNotOptimize(frame);
  }
}
BENCHMARK(BM_StartupHeadlessToTitleFrame)->Unit(benchmark::kMillisecond);

// The whole program in its window: process start, SDL, the window, assets, the first title frame
// presented, exit.
void BM_StartupWindowToTitleFrame(benchmark::State& state) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no display (run under xvfb-run)");
    return;
  }
  std::filesystem::path script = std::filesystem::temp_directory_path() / "latchkey_first_frame.script";
  std::ofstream(script) << "wait 34\nexpect screen start\n";
  std::string exe = LATCHKEY_EXE, flag = "--script", file = script.string();
  char* argv[] = {exe.data(), flag.data(), file.data(), nullptr};
  for (auto _ : state) {
    pid_t pid;
    if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, environ) != 0) {
      state.SkipWithError("cannot start the game");
      break;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the game did not reach its title");
      break;
    }
  }
  std::filesystem::remove(script);
}
BENCHMARK(BM_StartupWindowToTitleFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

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

}  // namespace
