#!/bin/sh
# Plays window.script in the real SDL window on a virtual X display, from BUILD_DIR so that its shot
# lands there, then some of the fixture's play scripts (with a mouse, then with a finger), whose taps, drags, keys and typing go through
# SDL's event queue like a person's. The scripts' results are the test's.
set -eu
if [ $# -ne 3 ]; then
  echo "usage: $0 FIXTURE_EXE WINDOW_DIR BUILD_DIR" >&2
  exit 2
fi
exe=$1
dir=$2
cd "$3"
rm -f window_room.png
SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1024x768x24" "$exe" --script "$dir/window.script"
if [ ! -s window_room.png ]; then
  echo "$0: the script left no window_room.png in $3" >&2
  exit 1
fi
for script in room closeup tap_travel; do
  SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1024x768x24" "$exe" --script "$dir/../fixture/scripts/$script.script"
done
# Fingers take the same road as the mouse and must give the same answers.
for script in tap_travel room; do
  SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1024x768x24" "$exe" --touch --script "$dir/../fixture/scripts/$script.script"
done
