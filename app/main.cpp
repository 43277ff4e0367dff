// Latchkey: the game's entry point.
#include "host.h"

int main(int argc, char** argv) {
  lk::GameSetup game;
  game.title = "Latchkey";
  game.defaultAssets = LATCHKEY_ASSETS;
  game.rootDefinition = "AppRoot";
  game.registerClasses = [](lk::ClassRegistry&) {};
  return lk::runHost(argc, argv, game);
}
