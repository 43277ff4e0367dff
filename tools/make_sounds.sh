#!/usr/bin/env bash
# Remakes the game's music and effects in assets/sounds from tools/synth.py.
# Deterministic: every run writes the same files. Needs python3; soxi (sox) is
# used only to print what was written, when it is installed.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
out="${1:-$here/../assets/sounds}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"

python3 "$here/synth.py" "$out"

# The game looks sounds up by name; this maps each name to its file.
cat > "$out/sounds.txt" <<'MAP'
# Maps the game's sound names to the files in this folder: NAME = FILE
bg = bg.wav
collect = collect.wav
door = door.wav
fix = fix.wav
pop = pop.wav
key = key.wav
num sound = num sound.wav
wrong = wrong.wav
rattle = rattle.wav
MAP

if command -v soxi >/dev/null 2>&1; then
  for f in "$out"/*.wav; do
    printf '%-16s %s s, %s Hz, %s ch\n' "$(basename "$f")" "$(soxi -D "$f")" "$(soxi -r "$f")" "$(soxi -c "$f")"
  done
fi
