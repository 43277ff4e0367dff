#!/usr/bin/env python3
"""Mixes the sounds a recorded game started into one track for its video.

usage: mix_sounds.py SOUNDS.txt SOUNDS_DIR SECONDS OUT.wav

SOUNDS.txt is what `latchkey --record-sounds` wrote, one "MS LOOPS START_MS VOLUME NAME" a line;
SOUNDS_DIR holds sounds.txt (NAME = FILE) and the files, 16-bit mono WAV at one rate. Each sound plays
from its start offset as many times as asked, cut at the end of the video.
"""
import array
import sys
import wave


def read_names(folder):
    names = {}
    with open(f"{folder}/sounds.txt") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if "=" in line:
                name, file = (part.strip() for part in line.split("=", 1))
                names[name] = f"{folder}/{file}"
    return names


def read_wav(path, cache={}):
    if path not in cache:
        with wave.open(path) as w:
            if w.getnchannels() != 1 or w.getsampwidth() != 2:
                sys.exit(f"{path}: the mixer takes 16-bit mono sounds")
            samples = array.array("h", w.readframes(w.getnframes()))
            cache[path] = (w.getframerate(), samples)
    return cache[path]


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    starts, folder, seconds, out = sys.argv[1], sys.argv[2], float(sys.argv[3]), sys.argv[4]
    names = read_names(folder)
    rate = None
    mix = None
    with open(starts) as f:
        for number, line in enumerate(f, 1):
            words = line.split(" ", 4)
            if len(words) != 5:
                sys.exit(f"{starts}:{number}: expected MS LOOPS START_MS VOLUME NAME")
            at_ms, loops, start_ms, volume, name = float(words[0]), int(words[1]), float(words[2]), float(words[3]), words[4].strip()
            if name not in names:
                continue  # a sound without a file plays nothing, as in the game
            r, samples = read_wav(names[name])
            if rate is None:
                rate = r
                mix = array.array("i", bytes(4 * int(seconds * rate)))
            elif r != rate:
                sys.exit(f"{names[name]}: a rate of {r}, not {rate}")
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
    rate = rate or 44100
    if mix is None:
        mix = array.array("i", bytes(4 * int(seconds * rate)))
    track = array.array("h", (max(-32768, min(32767, v)) for v in mix))
    with wave.open(out, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(track.tobytes())


main()
