// The game's own house (its assets/house files), read once, for tests whose clips are their own but
// whose items, icons and rules are the game's.
#pragma once

#include "app/GameClasses.h"
#include "asset_library.h"
#include "class_registry.h"
#include "state/House.h"

inline const House& gameHouse() {
  static const House shipped = [] {
    lk::ClassRegistry classes;
    registerGameClasses(classes);
    lk::AssetLibrary assets(GAME_ASSETS, classes);
    return House::load(assets);
  }();
  return shipped;
}
