// The game's data folder without --assets: the installed one beside the executable, else the built-in one.
#include "data_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace lk {
namespace {

namespace fs = std::filesystem;

struct Case {
  const char* what;
  const char* make;     // what is made under the temporary root ("" nothing, "dir/" a folder, "file" a file)
  const char* beside;   // the folder beside bin/ the executable looks for
  bool findsInstalled;  // the installed folder is chosen, not the built-in one
};

TEST(DataFolder, TheInstalledFolderWinsOnlyWhenItHoldsClips) {
  const Case cases[] = {
      {"installed beside the executable", "share/game/assets/clips/", "../share/game/assets", true},
      {"nothing installed", "", "../share/game/assets", false},
      {"a folder without clips", "share/game/assets/pictures/", "../share/game/assets", false},
      {"clips is a file", "share/game/assets/clips", "../share/game/assets", false},
      {"no relative folder compiled in", "share/game/assets/clips/", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::path root = fs::temp_directory_path() / ("lk_data_folder_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "bin");
    std::string make = c.make;
    if (!make.empty() && make.back() == '/') {
      fs::create_directories(root / make);
    } else if (!make.empty()) {
      fs::create_directories((root / make).parent_path());
      std::ofstream(root / make) << "x";
    }
    std::string found = findDataFolder(root / "bin", c.beside, "/built/in/assets");
    if (c.findsInstalled)
      EXPECT_EQ(found, (root / "share/game/assets").string());
    else
      EXPECT_EQ(found, "/built/in/assets");
    fs::remove_all(root);
  }
}

TEST(DataFolder, TheRunningExecutablesFolderIsItsOwnNotTheCurrentOne) {
  fs::path exe = fs::read_symlink("/proc/self/exe");
  EXPECT_EQ(fs::weakly_canonical(executableFolder()), fs::weakly_canonical(exe.parent_path()));
}

}  // namespace
}  // namespace lk
