#!/bin/sh
# Plays window.script in the real SDL window on a virtual X display, from BUILD_DIR so that its shot
# lands there, then some of the fixture's play scripts (with a mouse, then with a finger), whose taps,
# drags, keys and typing go through SDL's event queue like a person's. The scripts' results are the
# test's. Last, the window runs with no script and no input at two sizes: a timeline that ends the app
# after 45 frames must get there on its own (a window that waits for input once a frame runs late never
# does, and the guard below stops it). COMPOSITOR (auto, gpu or memory) is passed to every run.
set -eu
if [ $# -lt 3 ] || [ $# -gt 4 ]; then
  echo "usage: $0 FIXTURE_EXE WINDOW_DIR BUILD_DIR [COMPOSITOR]" >&2
  exit 2
fi
exe=$1
dir=$2
compositor=${4:-auto}
cd "$3"
rm -f window_room.png
SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1024x768x24" "$exe" --compositor "$compositor" --script "$dir/window.script"
if [ ! -s window_room.png ]; then
  echo "$0: the script left no window_room.png in $3" >&2
  exit 1
fi
for script in room closeup tap_travel; do
  SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1024x768x24" "$exe" --compositor "$compositor" --script "$dir/../fixture/scripts/$script.script"
done
# Fingers take the same road as the mouse and must give the same answers.
for script in tap_travel room; do
  SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1024x768x24" "$exe" --compositor "$compositor" --touch --script "$dir/../fixture/scripts/$script.script"
done
for size in 800x480 1920x1080; do
  status=0
  # KILL, since SDL takes a TERM for a polite quit and would end the run with 0.
  SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1920x1080x24" \
    timeout -s KILL 20 "$exe" --compositor "$compositor" --assets "$dir/idle" --size "$size" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "$0: at $size the window's timeline did not play to its end with no input (exit $status)" >&2
    exit 1
  fi
done
