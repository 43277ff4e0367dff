#include "app/GameClasses.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>

#include "app/AppRoot.h"
#include "state/House.h"
#include "state/MyVar.h"
#include "app/ScreenFlow.h"
#include "state/Settings.h"
#include "app/VolumePanel.h"
#include "play/HelpMenu.h"
#include "play/HintCard.h"
#include "play/HintService.h"
#include "play/InventoryBar.h"
#include "play/PlayScreen.h"
#include "puzzles/BalloonToy.h"
#include "puzzles/ButtonPanel.h"
#include "puzzles/ColourClue.h"
#include "puzzles/Dial.h"
#include "puzzles/DialLock.h"
#include "puzzles/GreenBox.h"
#include "puzzles/LetterLockDoor.h"
#include "puzzles/OpenedBox.h"
#include "puzzles/OpeningBook.h"
#include "puzzles/ExitLock.h"
#include "puzzles/Jigsaw.h"
#include "puzzles/LinkBoard.h"
#include "puzzles/ShelfBook.h"
#include "online/ChapterList.h"
#include "online/MoreGamesPanel.h"
#include "online/RatingPrompt.h"
#include "online/WalkthroughPlayer.h"
#include "video_player.h"
#include "asset_library.h"
#include "runtime.h"
#include "text_records.h"
#include "script.h"
#include "scene/Door.h"
#include "scene/DoorMirror.h"
#include "scene/ItemMirror.h"
#include "scene/ItemSlot.h"
#include "scene/StickPlace.h"
#include "scene/ItemPickup.h"

namespace {

// The play screen, while it is shown.
PlayScreen* shownPlayScreen(lk::Runtime& rt) {
  return rt.root() ? dynamic_cast<PlayScreen*>(rt.root()->descendant("gameAll.games")) : nullptr;
}

// More icons than a bar could ever hold in one line of a script.
constexpr size_t kMaxGiven = 64;

// The one place where scripts reach the game state record's flags by name.
bool* stateFlag(lk::Runtime& rt, std::string_view name) {
  return myVar(rt).flag(name);
}

// `set flag NAME true|false`: a flag of the state record, for setting a scene up.
lk::GameScriptCommand setFlagCommand() {
  return {"set flag", "NAME true|false", 2, 2,
          [](const std::vector<std::string>& a) {
            return a[1] == "true" || a[1] == "false" ? std::string() : "set flag takes NAME true|false, not " + a[1];
          },
          [](lk::Runtime& rt, const std::vector<std::string>& a) {
            bool* flag = stateFlag(rt, a[0]);
            if (!flag) return "the game state record has no flag '" + a[0] + "'";
            *flag = a[1] == "true";
            return std::string();
          }};
}

// `expect flag NAME true|false`: a flag of the state record holds that value.
lk::GameScriptCommand expectFlagCommand() {
  return {"expect flag", "NAME true|false", 2, 2,
          [](const std::vector<std::string>& a) {
            return a[1] == "true" || a[1] == "false" ? std::string() : std::string("the flag's value is true or false");
          },
          [](lk::Runtime& rt, const std::vector<std::string>& a) {
            const bool* flag = stateFlag(rt, a[0]);
            if (!flag) return "the game state record has no flag '" + a[0] + "'";
            return lk::expectationFault("flag " + a[0], a[1], *flag ? "true" : "false");
          }};
}

// `expect inventory ICON...` / `expect inventory empty`: the icons in the bar, left to right.
lk::GameScriptCommand expectInventoryCommand() {
  return {"expect inventory", "icon names or empty", 1, SIZE_MAX, nullptr,
          [](lk::Runtime& rt, const std::vector<std::string>& a) {
            PlayScreen* screen = shownPlayScreen(rt);
            auto* bar = screen ? screen->childAs<InventoryBar>("speedControl") : nullptr;
            if (!bar) return std::string("the game has no inventory bar now");
            auto listed = [](const std::vector<std::string>& icons) {
              std::string words;
              for (const std::string& icon : icons) words += (words.empty() ? "" : " ") + icon;
              return icons.empty() ? std::string("empty") : words;
            };
            const bool empty = a.size() == 1 && a[0] == "empty";
            return lk::expectationFault("inventory", empty ? "empty" : listed(a), listed(bar->iconNamesLeftToRight()));
          }};
}

// `give ICON...`: each icon into the inventory bar at once, as the end of a pick-up puts it there. The
// icons are the house's (they may be added by data), so they are known only once the game runs.
lk::GameScriptCommand giveCommand() {
  return {"give", "ICON...", 1, kMaxGiven,
          [](const std::vector<std::string>& a) {
            for (size_t i = 0; i < a.size(); ++i)
              if (std::find(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(i), a[i]) != a.begin() + static_cast<std::ptrdiff_t>(i))
                return "give: " + a[i] + " is named twice";
            return std::string();
          },
          [](lk::Runtime& rt, const std::vector<std::string>& a) {
            PlayScreen* screen = shownPlayScreen(rt);
            auto* bar = screen ? screen->childAs<InventoryBar>("speedControl") : nullptr;
            if (!bar) return std::string("give: the play screen is not shown");
            // All or nothing: a wrong name leaves the bar as it was.
            std::vector<lk::DisplayObject*> icons;
            for (const std::string& name : a) {
              lk::DisplayObject* icon = screen->barIcon(name);
              if (!icon) return "give: the inventory bar has no icon '" + name + "'";
              const auto& held = bar->andInvArray;
              if (std::find(held.begin(), held.end(), icon) != held.end())
                return "give: " + name + " is in the inventory bar already";
              icons.push_back(icon);
            }
            for (lk::DisplayObject* icon : icons) {
              icon->setVisible(true);
              screen->andInvFunc(icon);
            }
            return std::string();
          }};
}

// The solution of the house, checked against the play screen's views and the play-script language.
std::shared_ptr<HintService> loadHints(lk::Runtime& rt, const std::string& assetsDir) {
  const lk::GameSetup game = gameSetup(assetsDir);
  const lk::ScriptLanguage language(game);
  const lk::ClipDefinition* screen = rt.assets().definition("PlayScreen");
  // A library without the play screen (a test's own clips) has nowhere to give hints.
  if (!screen) return nullptr;
  SolutionChecks checks;
  const MyVar& record = myVar(rt);
  checks.flags = &record;
  checks.viewExists = [screen](std::string_view view) { return screen->labels.count(std::string(view)) > 0; };
  checks.lineFault = [&language](const std::string& line) {
    std::string error;
    if (lk::parseScript(line + "\n", "", language, &error)) return std::string();
    // The parser's own place (":1: ") means nothing here: the caller names the solution's line.
    auto at = error.find(": ");
    return at == std::string::npos ? error : error.substr(at + 2);
  };
  return std::make_shared<HintService>(loadSolution(std::filesystem::path(assetsDir) / "house" / "solution.house", checks));
}

}  // namespace

void registerGameClasses(lk::ClassRegistry& registry) {
  registry.add<AppRoot>("AppRoot");
  registry.add<ScreenFlow>("ScreenFlow");
  registry.add<VolumePanel>("VolumePanel");
  registry.add<PlayScreen>("PlayScreen");
  registry.add<ItemPickup>("ItemPickup");
  registry.add<ItemMirror>("ItemMirror");
  registry.add<ShelfBook>("ShelfBook");
  registry.add<Dial>("Dial");
  registry.add<DialLock>("DialLock");
  registry.add<DialLockMirror>("DialLockMirror");
  registry.add<ColourClue>("ColourClue");
  registry.add<JigsawHolder>("JigsawHolder");
  registry.add<JigsawBoard>("JigsawBoard");
  registry.add<SnapEffect>("SnapEffect");
  registry.add<LinkBoard>("LinkBoard");
  registry.add<LinkBoardMirror>("LinkBoardMirror");
  registry.add<InventoryBar>("InventoryBar");
  registry.add<Door>("Door");
  registry.add<DoorMirror>("DoorMirror");
  registry.add<ItemSlot>("ItemSlot");
  registry.add<StickPlace>("StickPlace");
  registry.add<StickPlaceMirror>("StickPlaceMirror");
  registry.add<ExitLock>("ExitLock");
  registry.add<ExitDoor>("ExitDoor");
  registry.add<MoreGamesPanel>("MoreGamesPanel");
  registry.add<WalkthroughPlayer>("WalkthroughPlayer");
  registry.add<ChapterList>("ChapterList");
  registry.add<HintCard>("HintCard");
  registry.add<HelpMenu>("HelpMenu");
  registry.add<LetterLockDoor>("LetterLockDoor");
  registry.add<OpeningBook>("OpeningBook");
  registry.add<ButtonPanel>("ButtonPanel");
  registry.add<ButtonPanelMirror>("ButtonPanelMirror");
  registry.add<BalloonToy>("BalloonToy");
  registry.add<LeafReveal>("LeafReveal");
  registry.add<GreenBox>("GreenBox");
  registry.add<LeafBox>("LeafBox");
  registry.add<IconPanel>("IconPanel");
}

lk::GameSetup gameSetup(const std::string& assetsDir) {
  lk::GameSetup game;
  game.title = "Latchkey";
  game.prefsName = "Latchkey";
  game.defaultAssets = assetsDir;
  game.rootDefinition = "AppRoot";
  game.registerClasses = registerGameClasses;
  game.scriptRoot = "gameAll";
  game.screenClip = "gameAll";
  game.viewClip = "gameAll.games";
  game.prepare = [](lk::Runtime& rt, const lk::HostOptions& options) {
    std::string file = options.settings.empty()
                           ? (std::filesystem::path(options.assets) / "settings.txt").string()
                           : options.settings;
    auto settings = std::make_shared<Settings>(Settings::load(file));
    if (Settings::isPlainFileName(settings->walkthroughVideo))
      settings->walkthroughVideo = (std::filesystem::path(options.assets) / "video" / settings->walkthroughVideo).string();
    // Headless there is no sound, and a tick may wait a moment for the decoder, as for transfers.
    rt.provide(std::make_shared<lk::VideoConfig>(
        options.headless ? lk::VideoConfig{.audio = false, .waitPerTickMs = 20, .library = {}} : lk::VideoConfig{}));
    rt.provide(settings);
    std::string memory =
        options.prefDir.empty() ? std::string() : (std::filesystem::path(options.prefDir) / "rating.txt").string();
    rt.provide(std::make_shared<lk::RatingPrompt>(rt, settings->ratingPage, memory));
    // Every launch starts from a cleared record, with the house's own flags beside its fields; a fault
    // in their file stops start-up.
    rt.provide(std::make_shared<MyVar>(MyVar::forHouse(rt.assets())));
    // A fault in the house's tables stops start-up, as one in a timeline does.
    rt.provide(std::make_shared<House>(House::load(rt.assets())));
    if (auto hints = loadHints(rt, options.assets)) rt.provide(hints);
  };
  game.prepareFirstScreen = [](lk::Runtime& rt) { AppRoot::prepareTitle(rt, "AppRoot"); };
  game.checkData = [](const lk::AssetLibrary& assets) {
    std::vector<std::string> faults;
    try {
      House::load(assets);
    } catch (const lk::AssetError& e) {
      faults.emplace_back(e.what());
    }
    return faults;
  };
  game.scriptCommands = {expectFlagCommand(), expectInventoryCommand(), setFlagCommand(), giveCommand()};
  return game;
}
