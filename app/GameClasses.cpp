#include "app/GameClasses.h"

#include <filesystem>
#include <random>

#include "app/AppRoot.h"
#include "app/MyVar.h"
#include "app/ScreenFlow.h"
#include "app/Settings.h"
#include "app/VolumePanel.h"
#include "play/InventoryBar.h"
#include "play/PlayScreen.h"
#include "puzzles/Dial.h"
#include "puzzles/ShelfBook.h"
#include "online/Chance.h"
#include "online/MoreGamesPanel.h"
#include "online/RatingPrompt.h"
#include "runtime.h"
#include "scene/ItemMirror.h"
#include "scene/ItemPickup.h"

void registerGameClasses(lk::ClassRegistry& registry) {
  registry.add<AppRoot>("AppRoot");
  registry.add<ScreenFlow>("ScreenFlow");
  registry.add<VolumePanel>("VolumePanel");
  registry.add<PlayScreen>("PlayScreen");
  registry.add<ItemPickup>("ItemPickup");
  registry.add<ItemMirror>("ItemMirror");
  registry.add<ShelfBook>("ShelfBook");
  registry.add<Dial>("Dial");
  registry.add<InventoryBar>("InventoryBar");
  registry.add<MoreGamesPanel>("MoreGamesPanel");
}

lk::GameSetup gameSetup(const std::string& assetsDir) {
  lk::GameSetup game;
  game.title = "Latchkey";
  game.defaultAssets = assetsDir;
  game.rootDefinition = "AppRoot";
  game.registerClasses = registerGameClasses;
  game.prepare = [](lk::Runtime& rt, const lk::HostOptions& options) {
    std::string file = options.settings.empty()
                           ? (std::filesystem::path(options.assets) / "settings.txt").string()
                           : options.settings;
    auto settings = std::make_shared<Settings>(Settings::load(file));
    rt.provide(settings);
    std::string memory =
        options.prefDir.empty() ? std::string() : (std::filesystem::path(options.prefDir) / "rating.txt").string();
    rt.provide(std::make_shared<lk::RatingPrompt>(rt, settings->ratingPage, memory));
    rt.provide(std::make_shared<Chance>(std::random_device{}()));
    // Every launch starts from a cleared record.
    MyVar::IsClick = false;
    MyVar::gcount = 0;
    MyVar::resetch();
  };
  game.flag = [](lk::Runtime&, std::string_view name) -> std::optional<bool> {
    if (bool* f = MyVar::flag(name)) return *f;
    return std::nullopt;
  };
  game.inventory = [](lk::Runtime& rt) -> std::optional<std::vector<std::string>> {
    lk::DisplayObject* flow = rt.root() ? rt.root()->child("gameAll") : nullptr;
    lk::DisplayObject* screen = flow ? flow->child("games") : nullptr;
    auto* bar = screen ? screen->childAs<InventoryBar>("speedControl") : nullptr;
    if (!bar) return std::nullopt;
    return bar->iconNamesLeftToRight();
  };
  return game;
}
