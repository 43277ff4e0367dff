// A headless run asked to end by SIGTERM or SIGINT ends cleanly: at its next step, with the script's
// line and an exit code of 128 and the signal, its recordings written, instead of dying where it stood.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "run_process.h"

namespace fs = std::filesystem;

TEST(HeadlessSignalsTest, TermAndIntEndAHeadlessRunCleanly) {
  fs::path dir = fs::temp_directory_path() / ("latchkey_signals_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::path script = dir / "long.script";
  // A picture once the game is under way, then days of play: far longer than the test waits.
  fs::path started = dir / "started.png";
  std::ofstream(script) << "wait 100\nshot " << started.string() << "\nwait 100000000\n";
  // The signal comes once the script runs, however slowly the machine starts the program.
  auto signalOnceStarted = [&](int signal) {
    return [&, signal](pid_t pid) {
      for (int i = 0; i < 3000 && !fs::exists(started); ++i) usleep(10000);
      usleep(200000);
      kill(pid, signal);
    };
  };
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    fs::path sounds = dir / "sounds.txt";
    fs::remove(sounds);
    fs::remove(started);
    ProcessResult r = runProcess({LATCHKEY_EXE, "--headless", "--script", script.string(), "--record-sounds",
                                  sounds.string()},
                                 60000, {"SDL_AUDIODRIVER=dummy"}, 0, signalOnceStarted(signal));
    EXPECT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.signal, 0) << r.output;
    EXPECT_EQ(r.code, 128 + signal) << r.output;
    EXPECT_NE(r.output.find("long.script:3: stopped by signal " + std::to_string(signal)), std::string::npos)
        << r.output;
    EXPECT_TRUE(fs::exists(sounds));  // what the run had recorded is written out
  }
  fs::remove_all(dir);
}
