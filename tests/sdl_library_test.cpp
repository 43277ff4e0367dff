// SDL2 is opened by a window run, not linked: a headless run never needs it, and a window run on a
// machine without a usable SDL2 says so and exits instead of crashing.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "run_process.h"
#include "sdl_library.h"

namespace fs = std::filesystem;

namespace {

// A shared library that is not SDL: the maths library this test links.
std::string notSdl() {
  Dl_info info{};
  double (*cosine)(double) = &::cos;
  if (!dladdr(reinterpret_cast<void*>(cosine), &info) || !info.dli_fname) return {};
  return info.dli_fname;
}

TEST(SdlLibraryTest, OpensSdlAndSaysWhyNotWhenItCannot) {
  ASSERT_FALSE(notSdl().empty());
  struct Case {
    const char* what;
    std::string file;
    const char* errorHas;  // nullptr: it opens
  } cases[] = {
      {"the system's SDL2", lk::SdlLibrary::defaultFile(), nullptr},
      {"no such file", "libno_such_sdl_here.so.0", "libno_such_sdl_here.so.0"},
      {"a library that is not SDL", notSdl(), "has no SDL_Init"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    auto sdl = lk::SdlLibrary::open(&error, c.file);
    if (!c.errorHas) {
      ASSERT_NE(sdl, nullptr) << error;
      EXPECT_NE(sdl->getError, nullptr);
      EXPECT_NE(sdl->renderGeometry, nullptr);
      continue;
    }
    EXPECT_EQ(sdl, nullptr);
    EXPECT_NE(error.find(c.errorHas), std::string::npos) << error;
  }
}

// With a stand-in that is not SDL found first where libraries are looked for: the window says what is
// missing and exits 1; a headless run plays as ever, since it never loads SDL.
TEST(SdlLibraryTest, AWindowRunWithoutSdlSaysSoAndAHeadlessRunNeverNeedsIt) {
  fs::path dir = fs::temp_directory_path() / ("latchkey_no_sdl_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::create_symlink(notSdl(), dir / lk::SdlLibrary::defaultFile());
  fs::path script = dir / "title.script";
  std::ofstream(script) << "wait 100\nexpect screen start\n";
  std::vector<std::string> env = {"LD_LIBRARY_PATH=" + dir.string(), "SDL_AUDIODRIVER=dummy"};

  ProcessResult window = runProcess({LATCHKEY_EXE, "--script", script.string()}, 60000, env);
  EXPECT_EQ(window.signal, 0) << window.output;
  EXPECT_EQ(window.code, 1) << window.output;
  EXPECT_NE(window.output.find("latchkey: the window needs SDL2, which cannot be loaded: "), std::string::npos)
      << window.output;
  EXPECT_NE(window.output.find("has no SDL_Init"), std::string::npos) << window.output;

  ProcessResult headless = runProcess({LATCHKEY_EXE, "--headless", "--script", script.string()}, 60000, env);
  EXPECT_EQ(headless.signal, 0) << headless.output;
  EXPECT_EQ(headless.code, 0) << headless.output;
  fs::remove_all(dir);
}

}  // namespace
