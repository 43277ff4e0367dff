// Latchkey: the game's entry point.
#include "app/GameClasses.h"
#include "data_folder.h"

int main(int argc, char** argv) {
  return lk::runHost(argc, argv, gameSetup(lk::findDataFolder(LATCHKEY_INSTALLED_ASSETS, LATCHKEY_ASSETS)));
}
