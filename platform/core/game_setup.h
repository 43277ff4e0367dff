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

class AssetLibrary;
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
  // In the window, a script's pointer input goes through SDL as a finger rather than as a mouse (the
  // default on a screen too small for the window).
  bool touch = false;
  // The window fills the screen (the default on a screen too small for the window).
  bool fullscreen = false;
  // How the window composes: "gpu" through SDL's renderer, "memory" with the frame composed in memory
  // and only what changed sent to the window, "auto" in memory when the GPU is drawn on the CPU.
  std::string compositor = "auto";
  // Headless with a script: every frame into this file (raw B G R and a byte unused), the sounds
  // started into the other.
  std::string recordFrames, recordSounds;
  // With recordFrames: taps, drags and captions drawn into the frames, the chapters into this file.
  std::string recordNotes;
  // --data: the folder where the game keeps its memory between runs, in the window or headless.
  std::string dataDir;
  // Where platform services keep their own memory between runs: dataDir when given, else the user's
  // data folder in a window run not given --settings; empty (nothing kept) otherwise.
  std::string prefDir;
};

// A play-script command that a game adds to the language, to set a scene up or to check what only the
// game knows (a flag of its state record, the icons in its bar).
struct GameScriptCommand {
  std::string verb;   // one or two words: "give", "set flag"
  std::string usage;  // the words that follow it, for faults: "NAME true|false"
  size_t minArgs = 0, maxArgs = 0;
  // When the script is read: "" when the words are right, else what is wrong with them. May be unset.
  std::function<std::string(const std::vector<std::string>&)> check;
  // When the command runs: "" when it was done (or held), else why it could not be (or did not).
  std::function<std::string(Runtime&, const std::vector<std::string>&)> run;
};

// How every expectation words a miss, the runner's and a game's alike: "" when `found` is `expected`,
// else `expected SUBJECT "EXPECTED", found "FOUND"`.
inline std::string expectationFault(const std::string& subject, const std::string& expected,
                                    const std::string& found) {
  if (expected == found) return "";
  return "expected " + subject + " \"" + expected + "\", found \"" + found + "\"";
}

// What a game gives the host.
struct GameSetup {
  std::string title;  // the window's title
  // The name the window's preferences folder is kept under; empty: nothing is kept between runs.
  std::string prefsName;
  std::string defaultAssets;  // used when --assets is not given
  std::string rootDefinition;  // the definition the root clip is made from
  std::function<void(ClassRegistry&)> registerClasses;
  // Called once the runtime exists and before the root starts (settings, services). May throw
  // AssetError for a broken settings file: the host reports it and exits 1.
  std::function<void(Runtime&, const HostOptions&)> prepare;
  // Called headless before prepare, once the stage has its size: may name the first screen's
  // pictures (Runtime::prepareFirstFrame), so that they are drawn while the game prepares and its
  // root starts, not in the first frame. May be unset.
  std::function<void(Runtime&)> prepareFirstScreen;
  // The game's own data files beside the timelines, read and checked against them by --check-assets
  // (prepare reads them for a run): the faults found, "FILE:LINE: fault". May be unset.
  std::function<std::vector<std::string>(const AssetLibrary&)> checkData;

  // Play scripts. Clips are named by dotted instance paths from the root clip ("" is the root itself):
  // where a script's paths start, and whose shown label `expect screen` and `expect view` read (unset:
  // those expectations fail).
  std::string scriptRoot;
  std::string screenClip;
  std::string viewClip;
  // The game's own commands, beside the runner's (what a game keeps, such as flags and an inventory,
  // is set and checked by these).
  std::vector<GameScriptCommand> scriptCommands;
};

}  // namespace lk
