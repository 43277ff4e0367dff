#!/bin/sh
# The window on screens of three sizes under Xvfb: on a phone-sized screen it fills the screen by itself,
# with --fullscreen it fills a large one, and otherwise it opens at the size asked. The stage (the shot's
# size) is the window's. On the phone-sized screen a script's taps come as fingers and its back key as
# SDL's AC_BACK, as a phone sends them.
set -eu
if [ $# -ne 3 ]; then
  echo "usage: $0 FIXTURE_EXE WINDOW_DIR BUILD_DIR" >&2
  exit 2
fi
exe=$1
dir=$2
cd "$3"
check() {  # SCREEN EXPECTED_SIZE [OPTIONS...]
  screen=$1 expected=$2
  shift 2
  rm -f screen_fit.png
  SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 ${screen}x24" "$exe" --size 800x480 "$@" \
    --script "$dir/screen_fit.script"
  # A PNG's width and height stand in its header, big-endian, at bytes 16 and 20.
  size=$(od -An -tu1 -j16 -N8 screen_fit.png |
         awk '{printf "%dx%d", $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
  if [ "$size" != "$expected" ]; then
    echo "$0: on a $screen screen with '$*' the stage is $size, not $expected" >&2
    exit 1
  fi
}
check 640x360 640x360
check 1024x768 1024x768 --fullscreen
check 1024x768 800x480
SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 640x360x24" "$exe" --script "$dir/../fixture/scripts/exits.script"
