#!/bin/sh
# Plays the whole game in the real SDL window on a virtual X display, at real speed: the play-through
# script's taps, carries and typing go through SDL's event queue as a mouse and a keyboard send them.
# The jigsaw is seeded as headless runs are, so that the pieces lie where the script expects to find
# them uncovered. The script's result is the test's.
set -eu
if [ $# -ne 3 ]; then
  echo "usage: $0 GAME_EXE SCRIPT BUILD_DIR" >&2
  exit 2
fi
exe=$1
script=$2
cd "$3"
SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1024x768x24" "$exe" --seed 1 --script "$script"
