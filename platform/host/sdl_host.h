// The desktop window: SDL2 with the stage stretched to it, mouse, touch and keyboard input, and sound
// through SDL2_mixer. With --script the script plays in it at real speed.
#pragma once

#include "asset_library.h"
#include "class_registry.h"
#include "host.h"

namespace lk {

// Runs the game in a window until it exits; returns the process exit code.
int runWindow(const HostOptions& options, const GameSetup& game, AssetLibrary& assets,
              const ClassRegistry& classes);

}  // namespace lk
