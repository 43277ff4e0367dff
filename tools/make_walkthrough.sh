#!/usr/bin/env bash
# Makes the walkthrough video of assets/video/ from the full play-through: the game plays the script
# headless, every frame and every sound recorded; ffmpeg encodes the frames (VP9) and the mixed sounds
# (Opus) into one WebM. Usage: tools/make_walkthrough.sh [SCRIPT] [OUT.webm]
set -euo pipefail
cd "$(dirname "$0")/.."
script=${1:-tests/scripts/full_game.script}
out=${2:-assets/video/latchkey-walkthrough.webm}
bash tools/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build -j"$(nproc)" --target latchkey
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkfifo "$work/frames"
# The encoder reads the frames as the game draws them, so nothing of their raw size lands on disk.
ffmpeg -loglevel error -y -f rawvideo -pix_fmt bgr0 -s 800x480 -r 30 -i "$work/frames" \
  -c:v libvpx-vp9 -b:v 0 -crf 42 -row-mt 1 -deadline good -cpu-used 4 -pix_fmt yuv420p "$work/video.webm" &
encoder=$!
build/latchkey --headless --size 800x480 --script "$script" \
  --record-frames "$work/frames" --record-sounds "$work/sounds.txt"
wait "$encoder"
seconds=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$work/video.webm")
python3 tools/mix_sounds.py "$work/sounds.txt" assets/sounds "$seconds" "$work/sound.wav"
mkdir -p "$(dirname "$out")"
ffmpeg -loglevel error -y -i "$work/video.webm" -i "$work/sound.wav" -c:v copy -c:a libopus -b:a 48k \
  -shortest "$out"
echo "$out: $(du -h "$out" | cut -f1), ${seconds} s"
