#!/usr/bin/env python3
"""Mixes the sounds a recorded game started into one track for its video.

usage: mix_sounds.py SOUNDS.txt SOUNDS_DIR SECONDS OUT.wav

SOUNDS.txt is what `latchkey --record-sounds` wrote, one "MS LOOPS START_MS VOLUME NAME" a line;
SOUNDS_DIR holds sounds.txt (NAME = FILE) and the files, which ffmpeg decodes. Each sound plays
from its start offset as many times as asked, cut at the end of the video.
"""
import array
import subprocess
import sys
import wave

RATE = 44100


def read_names(folder):
    names = {}
    with open(f"{folder}/sounds.txt") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if "=" in line:
                name, file = (part.strip() for part in line.split("=", 1))
                names[name] = f"{folder}/{file}"
    return names


def read_sound(path, cache={}):
    """The file (Ogg Vorbis or WAV) as 16-bit mono samples at RATE, decoded by ffmpeg."""
    if path not in cache:
        pcm = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-f", "s16le", "-ac", "1", "-ar", str(RATE), "-"],
                             check=True, stdout=subprocess.PIPE).stdout
        samples = array.array("h", pcm)
        if sys.byteorder == "big":
            samples.byteswap()
        cache[path] = samples
    return cache[path]


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    starts, folder, seconds, out = sys.argv[1], sys.argv[2], float(sys.argv[3]), sys.argv[4]
    names = read_names(folder)
    rate = RATE
    mix = array.array("i", bytes(4 * int(seconds * rate)))
    with open(starts) as f:
        for number, line in enumerate(f, 1):
            words = line.split(" ", 4)
            if len(words) != 5:
                sys.exit(f"{starts}:{number}: expected MS LOOPS START_MS VOLUME NAME")
            at_ms, loops, start_ms, volume, name = float(words[0]), int(words[1]), float(words[2]), float(words[3]), words[4].strip()
            if name not in names:
                continue  # a sound without a file plays nothing, as in the game
            samples = read_sound(names[name])
            at = int(at_ms * rate / 1000)
            first = min(len(samples), int(start_ms * rate / 1000))
            pos = at
            for loop in range(max(1, loops)):
                part = samples[first:] if loop == 0 else samples
                end = min(len(mix), pos + len(part))
                for i in range(pos, end):
                    mix[i] += int(part[i - pos] * volume)
                pos += len(part)
                if pos >= len(mix):
                    break
    track = array.array("h", (max(-32768, min(32767, v)) for v in mix))
    with wave.open(out, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(track.tobytes())


main()
