// The online play scripts (tests/scripts/online): each runs headless against a loopback server that
// serves the fixture catalog and its icons, with the random picks seeded and the fixture walkthrough.
// `$SERVER` in a script or in the catalog stands for the server's address.
#include <cairo.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/GameClasses.h"
#include "state/Settings.h"
#include "headless_game.h"
#include "headless_host.h"
#include "host.h"
#include "loopback_server.h"
#include "png_bytes.h"
#include "script.h"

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

int runOnlineScript(const std::string& name, std::string* report) {
  RouteServer server;
  server.set("/admin/new_xmlview.php", {withServer(readFile(kScripts / "catalog.xml"), server.base())});
  for (int k = 1; k <= 13; ++k)
    server.set("/icon/g" + std::to_string(k) + ".png", {pngBytes(64, 64, 0xFF1f7060u + 0x000a00u * k)});

  // A folder a script: the tests run side by side, each with its own server and settings.
  fs::path work = fs::current_path() / "online_scripts" / fs::path(name).stem();
  fs::create_directories(work);
  fs::path settings = work / "settings.txt";
  std::ofstream(settings) << "catalog_server = " << server.base() << "\n";
  // Same name, same lines: a failure points at the script's own line.
  fs::path script = work / name;
  std::ofstream(script) << withServer(readFile(kScripts / name), server.base());

  lk::HostOptions options;
  options.settings = settings.string();
  HeadlessGame g(options);
  if (!g.prepared) return 1;
  g.runtime().random().reseed(7);
  g.runtime().service<Settings>()->walkthroughVideo = FIXTURE_VIDEO;
  g.runtime().setNetWaitPerTick(5);
  if (!g.start()) return 1;
  std::ostringstream err;
  int code = lk::runScriptFile(script.string(), *g.host, g.game, err);
  *report = err.str();
  return code;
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
