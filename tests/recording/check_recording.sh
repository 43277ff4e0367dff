#!/bin/sh
# Records a short fixture game headless and checks what a video is made from: whole frames of the
# stage's size, one a frame tick, and the sounds started with their times.
set -eu
exe=$1
script=$2
out=$3
mkdir -p "$out"
rm -f "$out/frames.raw" "$out/sounds.txt"
"$exe" --headless --script "$script" --record-frames "$out/frames.raw" --record-sounds "$out/sounds.txt"
bytes=$(wc -c < "$out/frames.raw")
frame=$((800 * 480 * 4))
if [ $((bytes % frame)) -ne 0 ]; then echo "$0: $bytes bytes is no whole number of frames" >&2; exit 1; fi
frames=$((bytes / frame))
# The script waits 400 ms in all: at 30 frames a second that is 12 frames, plus the first picture.
if [ "$frames" -lt 13 ]; then echo "$0: only $frames frames" >&2; exit 1; fi
if ! grep -q '^[0-9.]* 1 0 1 click$' "$out/sounds.txt"; then
  echo "$0: no click in the sounds:" >&2; cat "$out/sounds.txt" >&2; exit 1
fi
rm -f "$out/frames.raw"
