// The real game in a headless host, set up as a launch sets it up (its settings and services, a fresh
// record, the seed), for tests and benchmarks that play it in process. Adjust the runtime, then start.
#pragma once

#include <memory>

#include "app/GameClasses.h"
#include "asset_library.h"
#include "class_registry.h"
#include "headless_host.h"
#include "host.h"

struct HeadlessGame {
  lk::GameSetup game = gameSetup(GAME_ASSETS);
  lk::ClassRegistry classes;
  std::unique_ptr<lk::AssetLibrary> assets;
  std::unique_ptr<lk::HeadlessHost> host;
  bool prepared = false;

  explicit HeadlessGame(lk::HostOptions options = {}) {
    game.registerClasses(classes);
    assets = std::make_unique<lk::AssetLibrary>(GAME_ASSETS, classes);
    host = std::make_unique<lk::HeadlessHost>(*assets);
    options.headless = true;
    if (options.assets.empty()) options.assets = GAME_ASSETS;
    prepared = lk::prepareGame(game, host->runtime(), options);
  }
  lk::Runtime& runtime() { return host->runtime(); }
  // Starts the root clip on its title; false when the game could not be prepared or started.
  bool start() { return prepared && host->runtime().start(game.rootDefinition) != nullptr; }
};
