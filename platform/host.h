// Entry point shared by the game and the test fixtures: parses the command line and runs the window
// or the headless host, with or without a play script.
//
//   latchkey [--headless] [--script FILE] [--size WxH] [--assets DIR] [--settings FILE] [--check-assets]
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "class_registry.h"
#include "runtime.h"

namespace lk {

struct HostOptions {
  bool headless = false;
  std::string script;
  int width = 800, height = 480;
  std::string assets;
  std::string settings;
  bool checkAssets = false;
  // Where platform services keep their own memory between runs (the window's preferences folder);
  // empty headless, where nothing is kept.
  std::string prefDir;
};

// What a game gives the host.
struct GameSetup {
  std::string title = "Latchkey";
  std::string defaultAssets;  // used when --assets is not given
  std::string rootDefinition = "AppRoot";
  std::function<void(ClassRegistry&)> registerClasses;
  // Called once the runtime exists and before the root starts (settings, services). May throw
  // AssetError for a broken settings file: the host reports it and exits 1.
  std::function<void(Runtime&, const HostOptions&)> prepare;
  // Play-script hooks: a field of the game state record by name, and the inventory bar's icons.
  std::function<std::optional<bool>(Runtime&, std::string_view)> flag;
  std::function<std::optional<std::vector<std::string>>(Runtime&)> inventory;
};

// Runs the game's prepare step; false (reported on stderr) when it met a broken file.
bool prepareGame(const GameSetup& game, Runtime& rt, const HostOptions& options);
// Returns the process exit code.
int runHost(int argc, char** argv, const GameSetup& game);
// Parses options; on a fault returns nullopt and sets *error.
std::optional<HostOptions> parseHostOptions(const std::vector<std::string>& args, std::string* error);

}  // namespace lk
