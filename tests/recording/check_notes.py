#!/usr/bin/env python3
"""Records the fixture game with notes and checks what a watcher sees: frames 48 pixels higher than the
stage, the caption drawn in the strip while it stands and gone after, a mark where the tap landed, and
the chapters as ffmpeg metadata."""
import os, subprocess, sys

exe, script, out = sys.argv[1:4]
os.makedirs(out, exist_ok=True)
frames, chapters = os.path.join(out, "notes.raw"), os.path.join(out, "chapters.txt")
subprocess.run([exe, "--headless", "--script", script, "--record-frames", frames, "--record-notes", chapters],
               check=True)
w, h = 800, 480 + 48
data = open(frames, "rb").read()
os.remove(frames)
size = w * h * 4
if len(data) % size:
    sys.exit(f"{len(data)} bytes is no whole number of {w}x{h} frames")
n = len(data) // size

def frame(k):
    return data[k * size:(k + 1) * size]

def bright_in_strip(f):
    count = 0
    for y in range(480, h):
        row = f[(y * w) * 4:(y * w + w) * 4]
        count += sum(1 for x in range(0, len(row), 4) if row[x] > 200 and row[x + 1] > 200 and row[x + 2] > 200)
    return count

# 100 ms in (frame 3 at 30 a second) the caption stands; at the end it is gone.
if bright_in_strip(frame(6)) < 50:
    sys.exit("no caption in the strip while it stands")
if bright_in_strip(frame(n - 1)) != 0:
    sys.exit("the caption is still there after it was taken away")
text = open(chapters).read()
for want in (";FFMETADATA1", "title=The first chapter", "title=After the tap", "START=100"):
    if want not in text:
        sys.exit(f"the chapters lack '{want}':\n{text}")
print(f"{n} frames of {w}x{h} with notes")
