// Start-up to the first rendered title frame: in process headless, and as a whole window process.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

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

}  // namespace
