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

#include "game_setup.h"
#include "runtime.h"

namespace lk {

// Runs the game's prepare step; false (reported on stderr) when it met a broken file.
bool prepareGame(const GameSetup& game, Runtime& rt, const HostOptions& options);
// Returns the process exit code.
int runHost(int argc, char** argv, const GameSetup& game);
// Parses options; on a fault returns nullopt and sets *error.
std::optional<HostOptions> parseHostOptions(const std::vector<std::string>& args, std::string* error);

}  // namespace lk
