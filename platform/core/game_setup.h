// What a game gives the host and the script runner, and the options it was started with.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "class_registry.h"

namespace lk {

class Runtime;

struct HostOptions {
  bool headless = false;
  std::string script;
  int width = 800, height = 480;
  std::string assets;
  std::string settings;
  bool checkAssets = false;
  // Seeds the runtime's chance; without one, headless runs use 1 and the window a fresh seed.
  std::optional<uint64_t> seed;
  // In the window, a script's pointer input goes through SDL as a finger rather than as a mouse.
  bool touch = false;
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

}  // namespace lk
