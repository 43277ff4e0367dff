// Every clip class of the game, bound to the names the artwork uses, and the game's set-up for the host.
#pragma once

#include "class_registry.h"
#include "host.h"

void registerGameClasses(lk::ClassRegistry& registry);
// The game as the host runs it: classes, settings, services and the play-script hooks.
lk::GameSetup gameSetup(const std::string& assetsDir);
