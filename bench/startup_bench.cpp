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

// The share of a core the game takes in its window at 1920 x 1080 while nothing happens: on the
// instructions (a still screen) and on the play screen (its clock turns once a second), measured over
// ten seconds of each once it is shown.
void windowIdleCpu(benchmark::State& state, const std::string& reach) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no display (run under xvfb-run)");
    return;
  }
  constexpr double kSettleS = 3, kMeasureS = 10;
  std::filesystem::path script = std::filesystem::temp_directory_path() / "latchkey_idle.script";
  std::ofstream(script) << "wait 500\n" << reach << "wait " << (kSettleS + kMeasureS + 2) * 1000 << "\n";
  std::string exe = LATCHKEY_EXE, flag = "--script", file = script.string(), size = "--size", wh = "1920x1080";
  char* argv[] = {exe.data(), flag.data(), file.data(), size.data(), wh.data(), nullptr};
  // Time on a core of the process's threads (the GL driver's too), in seconds; with `audio` false,
  // without SDL's audio thread, which mixes the music whatever the screen shows.
  auto cpuSeconds = [](pid_t pid, bool audio) {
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
  };
  double share = 0, shareWithoutAudio = 0;
  for (auto _ : state) {
    pid_t pid;
    if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, environ) != 0) {
      state.SkipWithError("cannot start the game");
      break;
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(kSettleS));
    double before = cpuSeconds(pid, true), beforeGame = cpuSeconds(pid, false);
    std::this_thread::sleep_for(std::chrono::duration<double>(kMeasureS));
    double after = cpuSeconds(pid, true), afterGame = cpuSeconds(pid, false);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || before < 0 || after < 0) {
      state.SkipWithError("the game did not reach the screen, or its time could not be read");
      break;
    }
    share = (after - before) / kMeasureS * 100;
    shareWithoutAudio = (afterGame - beforeGame) / kMeasureS * 100;
  }
  state.counters["core_percent_without_audio"] = shareWithoutAudio;
  state.counters["core_percent"] = share;
  std::filesystem::remove(script);
}
void BM_WindowIdleOnAStillScreen(benchmark::State& state) { windowIdleCpu(state, "tap insbtn\nexpect screen ins\n"); }
BENCHMARK(BM_WindowIdleOnAStillScreen)->Unit(benchmark::kMillisecond)->Iterations(1);
void BM_WindowIdleOnThePlayScreen(benchmark::State& state) {
  windowIdleCpu(state, "tap playbtn\nexpect screen how\ntap skipbtn\nexpect screen game\n");
}
BENCHMARK(BM_WindowIdleOnThePlayScreen)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
