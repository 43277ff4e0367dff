#!/usr/bin/env bash
# Remakes the game's music and effects in assets/sounds from tools/synth.py, as Ogg Vorbis.
# The synthesis is deterministic; needs python3 and oggenc (vorbis-tools, which also prints what was
# written). The .ogg files are committed: the game and its build need neither.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
out="${1:-$here/../assets/sounds}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"

python3 "$here/synth.py" "$out"

# The game looks sounds up by name; this maps each name to its file.
cat > "$out/sounds.txt" <<'MAP'
# Maps the game's sound names to the files in this folder: NAME = FILE
bg = bg.ogg
collect = collect.ogg
door = door.ogg
fix = fix.ogg
pop = pop.ogg
key = key.ogg
num sound = num sound.ogg
MAP

if command -v ogginfo >/dev/null 2>&1; then
  for f in "$out"/*.ogg; do
    printf '%-16s %s\n' "$(basename "$f")" "$(ogginfo "$f" | sed -n 's/^\tPlayback length: //p')"
  done
fi
