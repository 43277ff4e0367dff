#!/usr/bin/env bash
# Makes the walkthrough video of assets/video/ from the hint player's play: latchkey_hint_player wins
# the game on hints alone, paced for a person (a moment before each tap, every clue held), and writes
# what it played; the game plays that script headless with every frame, sound and note recorded (each
# tap and drag marked, each step's answer captioned below the stage, one chapter a step). ffmpeg
# encodes the frames (VP9) and the mixed sounds (Opus) into one WebM with the chapters.
# Usage: tools/make_walkthrough.sh [OUT.webm]
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-assets/video/latchkey-walkthrough.webm}
bash tools/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build -j"$(nproc)" --target latchkey latchkey_hint_player
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build/tests/hint_player/latchkey_hint_player --paced --write "$work/walk.script"
mkfifo "$work/frames"
# The encoder reads the frames as the game draws them, so nothing of their raw size lands on disk. The
# frames are the stage and the caption strip below it (48 pixels).
ffmpeg -loglevel error -y -f rawvideo -pix_fmt bgr0 -s 800x528 -r 30 -i "$work/frames" \
  -c:v libvpx-vp9 -b:v 0 -crf 44 -row-mt 1 -deadline good -cpu-used 4 -g 300 -pix_fmt yuv420p "$work/video.webm" &
encoder=$!
SDL_AUDIODRIVER=dummy build/latchkey --headless --size 800x480 --script "$work/walk.script" \
  --record-frames "$work/frames" --record-sounds "$work/sounds.txt" --record-notes "$work/chapters.txt"
wait "$encoder"
seconds=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$work/video.webm")
python3 tools/mix_sounds.py "$work/sounds.txt" assets/sounds "$seconds" "$work/sound.wav"
mkdir -p "$(dirname "$out")"
ffmpeg -loglevel error -y -i "$work/video.webm" -i "$work/sound.wav" -f ffmetadata -i "$work/chapters.txt" \
  -map 0:v -map 1:a -map_chapters 2 -c:v copy -c:a libopus -b:a 32k -shortest "$out"
chapters=$(ffprobe -v error -show_chapters -of csv=p=0 "$out" | wc -l)
echo "$out: $(du -h "$out" | cut -f1), ${seconds} s, ${chapters} chapters"
