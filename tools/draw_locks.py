#!/usr/bin/env python3
"""Draws the dial locks and the colour clue: assets/clips/locks.clip and assets/pictures/clue_*.svg.

The lock faces and their doors come from tools/draw_doors.py (run it first); the wheels stand where
tools/lock_faces.py puts them, so the lock's face and its door's front agree. Each room copy is the lock
at the scale that fits its recess in the room.

Run from the repository root: python3 tools/draw_locks.py
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import lock_faces  # noqa: E402
from artwork import Timelines, svg  # noqa: E402
from lock_faces import INK, WHEEL_SCALE  # noqa: E402

out = Timelines()
emit = out.emit


# name, class, door number (its front's size), wheel clips, door child and its clip, scale
LOCKS = [
    ("ColourLock", "DialLock", 1, 344, 274, ["ColourDialA", "ColourDialB", "ColourDialC"], None, 1),
    ("NumberLockDoor", "DialLock", 4, 336, 262, ["LockDigitDial"] * 3, ("door", "Door4"), 1),
    ("NumberLockDoorMirror", "DialLockMirror", 4, 336, 262, ["LockDigitDial"] * 3, ("door", "Door4Copy"), 70 / 336),
    ("SymbolLock", "DialLock", 10, 356, 256, ["SymbolDial"] * 3, ("d", "Door10"), 1),
    ("SymbolLockMirror", "DialLockMirror", 10, 356, 256, ["SymbolDial"] * 3, ("d", "Door10Copy"), 72 / 356),
]

NOTES = {
    "ColourLock": 'The colour lock on the closed door 1, on the colour cabinet\'s frame 1 in "f7".',
    "NumberLockDoor": 'The safe of "f12": the digit wheels on door 4\'s front (frame 1), door 4 (frame 2).',
    "NumberLockDoorMirror": 'The safe\'s copy in "f1" at 222,112: wheels at rest, then door 4\'s copy.',
    "SymbolLock": 'The symbol cabinet of "f30": the wheels (frame 1), door 10 (frame 2).',
    "SymbolLockMirror": 'The symbol cabinet\'s copy in "f2" at 560,216: wheels at rest, then door 10\'s copy.',
}


def locks():
    for name, cls, n, w, h, wheels, door, s in LOCKS:
        mirror = cls == "DialLockMirror"
        emit(f"# {NOTES[name]}")
        emit(f"clip {name}")
        emit(f"class {cls}")
        span = " frames=1" if door else ""
        if door:
            emit("frames 2")
        emit(f"child picture _ src=door{n}_face{span} scale={s:g}")
        for i, ((x, y), wheel) in enumerate(zip(lock_faces.wheel_positions(w, h), wheels)):
            hand = "" if mirror else " hand=true"
            emit(f"child clip d{i + 1} src={wheel}{span} x={x * s:g} y={y * s:g} scale={WHEEL_SCALE * s:g}{hand}")
        if door:
            emit(f"child clip {door[0]} src={door[1]} frames=2")
        emit()
    emit('# The colour cabinet of "f7" at 228,56: the colour lock (frame 1), door 1 where it was (frame 2).')
    emit("clip ColourCabinet")
    emit("class DialLock")
    emit("frames 2")
    emit("child clip lock src=ColourLock frames=1")
    emit("child clip box src=Door1 frames=2")
    emit()


def face(kind, position, x, y, scale):
    inner = lock_faces._inner(f"dial_{kind}_{position}")
    return f'<g transform="translate({x:g},{y:g}) scale({scale:g})">{inner}</g>\n'


def clue():
    # The painting's canvas, 320 x 232: three bands in the order of the wheels, each with its colour and
    # the same face (colour disc and white shape) that its wheel shows, drawn large.
    w, h = 320, 232
    bands = [("#fbe7a1", 2), ("#c9d8f6", 3), ("#cbe8c9", 4)]
    body = f'<rect x="0" y="0" width="{w}" height="{h}" fill="#efe4d0"/>\n'
    bw = (w - 40) / 3
    for i, (tint, position) in enumerate(bands):
        x = 14 + i * (bw + 6)
        body += (f'<rect x="{x + 3:g}" y="17" width="{bw:g}" height="{h - 30:g}" rx="10" fill="{INK}" opacity="0.15"/>\n'
                 f'<rect x="{x:g}" y="14" width="{bw:g}" height="{h - 30:g}" rx="10" fill="{tint}" '
                 f'stroke="{INK}" stroke-width="3"/>\n')
        body += face("colour", position, x + bw / 2 - 40, 40, 80 / 48)
        # the order, as dots under each band: one, two, three
        for k in range(i + 1):
            cx = x + bw / 2 + (k - i / 2) * 18
            body += f'<circle cx="{cx:g}" cy="{h - 48:g}" r="6" fill="{INK}"/>\n'
    svg("clue_bands", w, h, body)
    # The roller blind over it: linen with a stitched border, and the pull ring at its foot.
    blind = (f'<rect x="0" y="0" width="{w}" height="{h}" fill="#d9b26a"/>\n'
             + "".join(f'<rect x="0" y="{y}" width="{w}" height="3" fill="#c89c52"/>\n' for y in range(10, h, 14))
             + f'<rect x="10" y="8" width="{w - 20}" height="{h - 22}" rx="4" fill="none" stroke="#8a5a32" '
               f'stroke-width="2" stroke-dasharray="7 5"/>\n'
             + f'<rect x="0" y="{h - 14}" width="{w}" height="14" fill="#8a5a32" stroke="{INK}" stroke-width="3"/>\n'
             + f'<path d="M{w / 2:g},{h - 14:g} V{h - 2:g}" stroke="{INK}" stroke-width="3"/>\n'
             + f'<text x="{w / 2:g}" y="{h / 2 + 14:g}" font-family="Quicksand, DejaVu Sans" font-size="40" '
               f'font-weight="bold" text-anchor="middle" fill="#8a5a32" opacity="0.55">?</text>\n')
    svg("clue_cover", w, h, blind)
    roll = (f'<rect x="1.5" y="1.5" width="{w + 17:g}" height="15" rx="7" fill="#b8862e" stroke="{INK}" stroke-width="3"/>\n'
            f'<rect x="8" y="4" width="{w + 4:g}" height="4" rx="2" fill="#ffffff" opacity="0.3"/>\n')
    svg("clue_roll", w + 20, 18, roll)
    ring = (f'<circle cx="14" cy="14" r="10" fill="none" stroke="#d9a441" stroke-width="5"/>\n'
            f'<circle cx="14" cy="14" r="12.5" fill="none" stroke="{INK}" stroke-width="1.5"/>\n')
    svg("clue_ring", 28, 28, ring)
    emit('# The colour clue on the painting: "f6" at 240,70, and in "f2" at 92,68 at 0.3375. A tap on the')
    emit("# blind `mc` rolls it up (frames 2-8) and shows the three bands; frame 9 (\"a3\") uncovered.")
    emit("clip ColourClue")
    emit("class ColourClue")
    emit("frames 9")
    emit("label 9 a3")
    emit("child picture _ src=clue_bands")
    emit("child clip mc src=ClueBlind frames=1-8 hand=true")
    emit("  key 2 scaleY=1 tween")
    emit("  key 8 scaleY=0.02")
    emit(f"child clip ring src=ClueRing frames=1-8 x={w / 2 - 14:g} y={h - 4:g} hand=true")
    emit(f"  key 2 y={h - 4:g} alpha=1 tween")
    emit("  key 8 y=-10 alpha=0")
    emit("child picture _ src=clue_roll x=-10 y=-12")
    emit()
    emit("# The blind as a clip, so that it takes the tap itself; its ring (it looks like the handle) too.")
    emit("clip ClueBlind")
    emit("child picture _ src=clue_cover")
    emit()
    emit("clip ClueRing")
    emit("child picture _ src=clue_ring")
    emit()


def main():
    emit("# Generated by tools/draw_locks.py: the dial locks, their room copies and the colour clue. Edit the")
    emit("# script and run it again rather than this file.")
    emit()
    locks()
    clue()
    out.write("assets/clips/locks.clip", merge_keys=False)


main()
