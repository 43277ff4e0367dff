// The online play scripts (tests/scripts/online): each runs headless against a loopback server that
// serves the fixture catalog and its icons, with the random picks seeded and the fixture walkthrough. `$SERVER` in a script or in
// the catalog stands for the server's address.
#include <gtest/gtest.h>

#include <cairo.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/GameClasses.h"
#include "app/Settings.h"
#include "headless_host.h"
#include "host.h"
#include "loopback_server.h"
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

std::string pngIcon(double shade) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 64);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 0.12, 0.44 * shade, 0.42);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 0.85, 0.64, 0.25);
  cairo_arc(cr, 32, 32, 18, 0, 6.3);
  cairo_fill(cr);
  cairo_destroy(cr);
  std::string bytes;
  cairo_surface_write_to_png_stream(
      s,
      [](void* out, const unsigned char* data, unsigned int n) {
        static_cast<std::string*>(out)->append(reinterpret_cast<const char*>(data), n);
        return CAIRO_STATUS_SUCCESS;
      },
      &bytes);
  cairo_surface_destroy(s);
  return bytes;
}

int runOnlineScript(const std::string& name, std::string* report) {
  RouteServer server;
  server.set("/admin/new_xmlview.php", {withServer(readFile(kScripts / "catalog.xml"), server.base())});
  for (int k = 1; k <= 13; ++k) server.set("/icon/g" + std::to_string(k) + ".png", {pngIcon(1 + k / 13.0)});

  // A folder a script: the tests run side by side, each with its own server and settings.
  fs::path work = fs::current_path() / "online_scripts" / fs::path(name).stem();
  fs::create_directories(work);
  fs::path settings = work / "settings.txt";
  std::ofstream(settings) << "catalog_server = " << server.base() << "\n";
  // Same name, same lines: a failure points at the script's own line.
  fs::path script = work / name;
  std::ofstream(script) << withServer(readFile(kScripts / name), server.base());

  lk::GameSetup game = gameSetup(GAME_ASSETS);
  lk::ClassRegistry classes;
  game.registerClasses(classes);
  lk::AssetLibrary assets(GAME_ASSETS, classes);
  lk::HeadlessHost host(assets);
  lk::HostOptions options;
  options.headless = true;
  options.assets = GAME_ASSETS;
  options.settings = settings.string();
  if (!lk::prepareGame(game, host.runtime(), options)) return 1;
  host.runtime().random().reseed(7);
  host.runtime().service<Settings>()->walkthroughVideo = FIXTURE_VIDEO;
  host.runtime().setNetWaitPerTick(5);
  if (!host.runtime().start(game.rootDefinition)) return 1;
  std::ostringstream err;
  int code = lk::runScriptFile(script.string(), host, game, err);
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
