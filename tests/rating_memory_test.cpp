// The rating prompt's memory between runs: kept in the data folder a run is given, written whole or not
// at all, and read only from a regular file of a few lines. And the settings file, read the same way.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "loopback_server.h"
#include "online/RatingPrompt.h"
#include "headless_host.h"
#include "run_process.h"

namespace fs = std::filesystem;

namespace {

fs::path scratch(const std::string& name) {
  fs::path dir = fs::temp_directory_path() / ("latchkey_rating_" + std::to_string(::getpid())) / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Prompted {
  lk::ClassRegistry classes;
  lk::AssetLibrary assets{classes, "clip Root\n", "r.clip"};
  lk::HeadlessHost host{assets};
  lk::RatingPrompt prompt;
  explicit Prompted(const fs::path& memory) : prompt(host.runtime(), "https://store.example/rate", memory.string()) {
    // Due only after many launches: a launch counts and saves, and shows nothing.
    prompt.create({"", "Rate This App", "Please", "Rate Now", "Ask Me Later", "Don't ask again"}, 100, 0, 0);
  }
};

const char* kOldMemory = "launches 5\nfirstLaunch 1000\nlaterAt 0\nautoPrompt 1\nrefused 0\n";

TEST(RatingMemoryTest, AFailedSaveKeepsTheOldFile) {
  fs::path dir = scratch("full");
  fs::path memory = dir / "rating.txt";
  std::ofstream(memory) << kOldMemory;
  // The new file lands on a full disk: every write to /dev/full fails with "no space left".
  fs::create_symlink("/dev/full", dir / "rating.txt.new");
  {
    Prompted p(memory);
    EXPECT_EQ(p.prompt.launches(), 5);
    p.prompt.launch();
    EXPECT_EQ(p.prompt.launches(), 6);  // counted for this run all the same
  }
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(memory)));
  EXPECT_EQ(readAll(memory), kOldMemory);
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "rating.txt.new")));
  // With room on the disk the next save goes through.
  {
    Prompted p(memory);
    p.prompt.launch();
  }
  EXPECT_EQ(Prompted(memory).prompt.launches(), 6);
}

TEST(RatingMemoryTest, AMemoryThatIsNotARegularFileOfAFewLinesStartsAfresh) {
  fs::path dir = scratch("hostile");
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
  } cases[] = {
      {"a FIFO", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
      {"/dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
      {"a folder", [](const fs::path& p) { fs::create_directories(p / "inside"); }},
      {"a huge file", [](const fs::path& p) {
         std::ofstream(p) << "launches 7\n";
         fs::resize_file(p, 10u << 20);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::path memory = dir / "rating.txt";
    fs::remove_all(memory);
    c.make(memory);
    // In its own process: a memory read that blocks must not hang the tests.
    pid_t pid = fork();
    if (pid == 0) {
      alarm(10);
      Prompted p(memory);
      _exit(p.prompt.launches() == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }
}

// The command line: a run given --data keeps its memory there, and a run given a settings file or a
// memory that is not a regular file neither hangs nor reads without end.
TEST(RatingMemoryTest, TheCommandLineKeepsItsMemoryInTheDataFolderItIsGiven) {
  fs::path dir = scratch("command_line");
  fs::path script = dir / "s.script";
  // The back key gives the prompt its chance: a launch, counted and saved, once the probe has answered.
  std::ofstream(script) << "wait 500\nkey back\n";
  auto run = [&](const fs::path& settings, const fs::path& data) {
    return runProcess({LATCHKEY_EXE, "--headless", "--script", script.string(), "--settings", settings.string(),
                       "--data", data.string()},
                      20000, {"SDL_AUDIODRIVER=dummy"});
  };
  // The probe reaches a server: the prompt is set up and each launch is counted in the data folder.
  for (int launch = 1; launch <= 2; ++launch) {
    OneShotServer server("ok", 0);
    fs::path settings = dir / "settings.txt";
    std::ofstream(settings) << "web_server = http://127.0.0.1:" << server.port()
                            << "\nrating_page = https://store.example/rate\n";
    ProcessResult r = run(settings, dir / "data");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_NE(readAll(dir / "data" / "rating.txt").find("launches " + std::to_string(launch) + "\n"),
              std::string::npos);
  }
  fs::path good = dir / "good.txt";
  std::ofstream(good) << "rating_page = https://store.example/rate\n";
  fs::path fifoMemory = dir / "fifo_data";
  fs::create_directories(fifoMemory);
  ASSERT_EQ(mkfifo((fifoMemory / "rating.txt").c_str(), 0600), 0);
  ProcessResult r = run(good, fifoMemory);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.code, 0) << r.output;

  fs::path fifo = dir / "fifo.txt";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directories(dir / "folder.txt");
  for (const fs::path& settings : {fifo, fs::path("/dev/zero"), dir / "folder.txt"}) {
    SCOPED_TRACE(settings.string());
    ProcessResult bad = run(settings, dir / "data");
    EXPECT_FALSE(bad.timedOut);
    EXPECT_EQ(bad.code, 1) << bad.output;
    EXPECT_NE(bad.output.find(settings.string() + ": is not a regular file"), std::string::npos) << bad.output;
  }
}

}  // namespace
