// Latchkey: the game's entry point.
#include "app/GameClasses.h"

int main(int argc, char** argv) { return lk::runHost(argc, argv, gameSetup(LATCHKEY_ASSETS)); }
