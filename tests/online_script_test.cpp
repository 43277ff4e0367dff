// The online play scripts (tests/scripts/online): each runs headless from the command line against a
// loopback server that serves the fixture catalog and its icons, with the random picks seeded and the
// fixture walkthrough.
// `$SERVER` in a script or in the catalog stands for the server's address.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "loopback_server.h"
#include "png_bytes.h"
#include "run_process.h"

namespace {

namespace fs = std::filesystem;
const fs::path kScripts = fs::path(GAME_SCRIPTS) / "online";

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string withServer(std::string text, const std::string& base) {
  for (size_t at; (at = text.find("$SERVER")) != std::string::npos;) text.replace(at, 7, base);
  return text;
}

// Runs a script of tests/scripts/online as a person would, from the command line (headless, the catalog
// server and the fixture walkthrough named by a settings file, seed 7), and returns its exit code.
int runOnlineScript(const std::string& name, std::string* report) {
  RouteServer server;
  server.set("/admin/new_xmlview.php", {withServer(readFile(kScripts / "catalog.xml"), server.base())});
  for (int k = 1; k <= 13; ++k)
    server.set("/icon/g" + std::to_string(k) + ".png", {pngBytes(64, 64, 0xFF1f7060u + 0x000a00u * k)});

  // A folder a script: the tests run side by side, each with its own server and settings.
  fs::path work = fs::current_path() / "online_scripts" / fs::path(name).stem();
  fs::remove_all(work);
  fs::create_directories(work);
  // The game's assets, with the fixture walkthrough in their video folder.
  fs::path assets = work / "assets";
  fs::create_directories(assets / "video");
  for (auto& e : fs::directory_iterator(GAME_ASSETS))
    if (e.path().filename() != "video") fs::create_symlink(e.path(), assets / e.path().filename());
  fs::create_symlink(FIXTURE_VIDEO, assets / "video" / "walkthrough.webm");
  fs::path settings = work / "settings.txt";
  std::ofstream(settings) << "catalog_server = " << server.base() << "\nwalkthrough_video = walkthrough.webm\n";
  // Same name, same lines: a failure points at the script's own line.
  fs::path script = work / name;
  std::ofstream(script) << withServer(readFile(kScripts / name), server.base());

  ProcessResult r = runProcess({LATCHKEY_EXE, "--headless", "--script", script.string(), "--settings",
                                settings.string(), "--assets", assets.string(), "--seed", "7"},
                               120000, {"SDL_AUDIODRIVER=dummy"});
  *report = r.output;
  return r.code;
}

TEST(OnlineScriptTest, Walkthrough) {
  std::string report;
  EXPECT_EQ(runOnlineScript("walkthrough.script", &report), 0) << report;
}

TEST(OnlineScriptTest, Catalog) {
  std::string report;
  EXPECT_EQ(runOnlineScript("catalog.script", &report), 0) << report;
}

}  // namespace
