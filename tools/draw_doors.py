#!/usr/bin/env python3
"""Draws the doors, cabinets, drawers, boards, slots, the stick place and the exit clips.

Writes assets/pictures/door_*.svg and assets/clips/doors.clip. Each door is described once below (its
place in its view, how it opens, its colours, where its item lies); its room copy reuses the same
pictures at the copy's scale, so a copy always matches its door. Frame numbers come from the door
table of the game (scene/Door.cpp) and the copy table (scene/DoorMirror.cpp); the asset test checks
that they agree.

Run from the repository root: python3 tools/draw_doors.py
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import lock_faces  # noqa: E402
from artwork import INK, Timelines, rrect, svg  # noqa: E402

out_clip = Timelines()
emit = out_clip.emit


# --- shared pictures --------------------------------------------------------------------------------

CTL_W, CTL_H = 104, 52


def controls():
    # The close and open controls: pills big enough for a finger (104 x 52), teal for closing, gold for
    # opening, each with its arrow.
    for name, fill, ink, arrow in (("close", "#2f7f7a", "#fbf3e0", "M14 26 h18 m-7 -8 l7 8 l-7 8 M37 15 v22"),
                                   ("open", "#d9a441", "#2b2320", "M37 26 h-18 m7 -8 l-7 8 l7 8 M14 15 v22")):
        body = rrect(2, 2, 100, 48, 24, fill, 3)
        body += rrect(8, 6, 88, 14, 7, "#ffffff", 0, extra='fill-opacity="0.2"')
        body += (f'<path d="{arrow}" fill="none" stroke="{ink}" stroke-width="4.5" '
                 'stroke-linecap="round" stroke-linejoin="round"/>\n')
        svg(f"door_ctl_{name}", 104, 52, body)
    emit("# The door controls: a pill with its word, 104 x 52 (taller than a finger's 48).")
    for name, word, colour in (("CtlClose", "Close", "#fbf3e0"), ("CtlOpen", "Open", "#2b2320")):
        emit(f"clip {name}")
        emit(f"child picture _ src=door_ctl_{'close' if name == 'CtlClose' else 'open'}")
        emit(f'child text _ text="{word}" x=42 y=13 width=56 size=18 bold=true align=centre color={colour}')
        emit()


def panel_svg(name, w, h, face, trim, kind, extra=""):
    """A door's front: a rounded board with an inset field and, for cupboards, a knob; `extra` is drawn
    over it (a lock's plate and wheels)."""
    body = rrect(1.5, 1.5, w - 3, h - 3, 8, face, 3)
    inset = 14 if min(w, h) > 80 else 8
    body += rrect(inset, inset, w - 2 * inset, h - 2 * inset, 6, trim, 2.5, extra='fill-opacity="0.35"')
    body += rrect(inset + 4, inset + 4, w - 2 * inset - 8, 6, 3, "#ffffff", 0, extra='fill-opacity="0.35"')
    if kind == "knob":
        body += f'<circle cx="{w - inset - 16:g}" cy="{h / 2:g}" r="9" fill="#d9a441" stroke="{INK}" stroke-width="3"/>\n'
    elif kind == "handle":
        body += rrect(w / 2 - 50, inset + 8, 100, 14, 7, "#d9a441", 3)
    svg(name, w, h, body + extra)


def back_svg(name, w, h, face):
    """The inner face of an open door seen edge-on: a narrow board of the front's own colour, shaded, so
    that the colour does not jump as the door turns."""
    body = rrect(1.5, 1.5, w - 3, h - 3, 6, face, 3)
    body += rrect(6, 8, w - 12, h - 16, 4, INK, 0, extra='fill-opacity="0.25"')
    svg(name, w, h, body)


def inside_svg(name, w, h, wall, shelf=True):
    """What a door uncovers: a dark recess with a soft shadow and a shelf."""
    body = rrect(1.5, 1.5, w - 3, h - 3, 6, wall, 3)
    body += rrect(4, 4, w - 8, h * 0.22, 4, INK, 0, extra='fill-opacity="0.28"')
    body += rrect(4, 4, 14, h - 8, 4, INK, 0, extra='fill-opacity="0.18"')
    if shelf:
        body += rrect(6, h * 0.78, w - 12, 8, 3, "#8a5a32", 2)
    svg(name, w, h, body)


# --- doors ------------------------------------------------------------------------------------------

# N: number; view and place (x, y, w, h); how it opens; colours (face, trim, inside); item; frames from
# the door table; its copy: (room, x, y, w) and the copy's frames ("a3", "a5"), or None.
# `ctl`, where one is given, places the Close and Open controls (else top right on the door).
DOORS = [
    # Door 2, the hall wardrobe's door with the letter lock on its face (the lock and the door are one
    # clip). Its copy fills the wardrobe's tall recess in the hall: drawn tall in its own pictures, not
    # stretched, with the lock's plate in its own proportions; the room draws the wardrobe's inside, and
    # paper 2 lies on its shelf (`tall`: the copy's height and the shelf's height, in room pixels).
    dict(n=2, view="f9", place=(182, 30, 436, 334), how="swing", face="#9a6440", trim="#d9a441",
         inside="#4d2e1f", knob="knob", item="paper2", frames=(2, 10, 11, 22, 23), own=False,
         clip="LetterLockDoor", cls="LetterLockDoor", copy_clip="LetterLockDoorMirror",
         lock_face="letters", copy=("main", 80, 90, 100, (11, 23)), tall=(262, 136)),
    # Door 11, the small door under the hall panel's three sockets (in the panel at 134,122; its copy in
    # the hall's panel). The door is narrower than two controls, so its Close stands beside it.
    dict(n=11, view="f31", place=(134, 122, 120, 116), how="swing", face="#a8754a", trim="#d9a441",
         inside="#4a3322", knob="knob", item="icon6", frames=(2, 9, 10, 22, 23), own=False,
         ctl=(134, 32), copy=("main", 544, 288, 38, (10, 23))),
    dict(n=3, view="f10", place=(230, 48, 340, 276), how="swing", face="#f3ead6", trim="#2f7f7a",
         inside="#c9b89a", knob="knob", item="paper3", frames=(2, 10, 11, 18, 19), own=True,
         copy=("f3", 326, 42, 102, (11, 19))),
    dict(n=7, view="f18", place=(206, 146, 388, 198), how="swing", face="#a8754a", trim="#6f8f72",
         inside="#5e4630", knob="knob", item="leaf3", frames=(2, 10, 11, 21, 22), own=True,
         copy=("f1", 512, 300, 86, (11, 22))),
    dict(n=8, view="f22", place=(206, 130, 388, 224), how="oven", face="#2b2d30", trim="#9aa7ad",
         inside="#3a3230", knob="handle", item="leaf5", frames=(2, 9, 10, 18, 19), own=True,
         copy=("f3", 462, 240, 100, (10, 19))),
    dict(n=13, view="f40", place=(180, 172, 440, 118), how="drawer", face="#b5715a", trim="#e8b7a8",
         inside="#6b3f33", knob="handle", item="star", frames=(2, 12, 13, 23, 24), own=True,
         copy=("f2", 656, 264, 72, (11, 19))),
    dict(n=12, view="f36", place=(130, 30, 540, 190), how="lid", face="#b83a32", trim="#d9a441",
         inside="#4a2a22", knob=None, item="heart", frames=(2, 12, 13, 26, 27), own=False,
         copy=("f1", 510, 220, 92, (13, 27))),
    dict(n=9, view="f26", place=(234, 64, 332, 272), how="swing", face="#d6e3ea", trim="#2f7f7a",
         inside="#8fa3ad", knob="knob", item="icon3", frames=(2, 9, 10, 22, 23), own=False,
         copy=("f3", 668, 76, 64, (10, 23))),
    dict(n=6, view="f15", place=(232, 158, 336, 150), how="keydrawer", face="#f3ead6", trim="#2f7f7a",
         inside="#5e4630", knob=None, item="leaf1", frames=(30, 29, 32, 40, 41), own=False,
         copy=("f3", 214, 264, 96, (32, 41))),
    # The puzzles' doors: the finished jigsaw's gilt frame swings open on paper 5 (in its holder at
    # 0,0 of "f5"'s jigsaw); the linking board's cupboard in the middle of the card (its copy in the
    # board's copy in "f1").
    dict(n=16, view="f5", place=(220, 46, 364, 286), how="swing", face="#d9a441", trim="#b8862f",
         inside="#6b4a2e", knob="knob", item="paper5", frames=(2, 11, 12, 23, 24), own=False, copy=None),
    dict(n=17, view="f27", place=(240, 72, 240, 266), how="swing", face="#f3ead6", trim="#2f7f7a",
         inside="#8a6a4a", knob="knob", item="icon5", frames=(2, 9, 10, 22, 23), own=False,
         copy=("f1", 370, 96, 60, (10, 23))),
    # The dial locks' doors: the front carries the lock's plate with its wheels resting on the code, and
    # the lock's own face (`door<N>_face`, the plate without wheels) stands where the door will be, so the
    # lock turns into its door without a jump. The copies stand in the locks' room copies (door 1's alone
    # in "main"). Door 1 in the colour cabinet of "f7", door 4 the safe of "f12", door 10 the symbol
    # cabinet of "f30".
    dict(n=1, view="f7", place=(228, 56, 344, 274), how="swing", face="#1f6f6b", trim="#2b8a84",
         inside="#143f3d", knob=None, item="paper1", frames=(2, 8, 9, 19, 20), own=False, lock="colour",
         copy=("main", 224, 117, 68, (9, 23))),
    dict(n=4, view="f12", place=(232, 60, 336, 262), how="swing", face="#7d8a86", trim="#a4b0ac",
         inside="#353b39", knob=None, item="paper4", frames=(2, 10, 11, 21, 22), own=False, lock="digit",
         copy=("f1", 222, 112, 70, (11, 22))),
    dict(n=10, view="f30", place=(222, 78, 356, 256), how="swing", face="#8b5a3c", trim="#c98f5a",
         inside="#3c2617", knob=None, item="icon4", frames=(2, 11, 12, 24, 25), own=False, lock="symbol",
         copy=("f2", 560, 216, 72, (12, 25))),
    # The boards: the sockets stay on the board, a hatch under them opens.
    dict(n=5, view="f13", place=(192, 52, 416, 274), how="board", face="#c98f5a", trim="#e9c48f",
         inside="#4a3322", knob="knob", item="icon1", frames=(2, 12, 13, 24, 25), own=False,
         slots=["paper1", "paper2", "paper3", "paper4", "paper5"], hit=True,
         copy=("main", 506, 84, 120, (13, 25))),
    dict(n=14, view="f41", place=(216, 66, 368, 266), how="board", face="#9fb8c4", trim="#e4eef2",
         inside="#3c4a50", knob="knob", item="icon7", frames=(2, 8, 9, 16, 17), own=False,
         slots=["heart", "diomand", "star"], copy=("f3", 224, 166, 80, (9, 17))),
    dict(n=15, view="f42", place=(196, 88, 408, 252), how="board", face="#8a5a32", trim="#d9a441",
         inside="#3a2618", knob="knob", item="mainkey", frames=(2, 10, 11, 23, 24), own=False,
         slots=["icon1", "icon2", "icon6", "icon7"], copy=("f1", 626, 122, 96, (11, 24))),
]



def door_children(d, prefix, s, mirror):
    """The child lines of a door (or, at scale s, of its copy). Returns nothing; emits lines."""
    n = d["n"]
    x0, y0, w, h = d["place"]
    a2, e1, a3, e2, a5 = d["frames"]
    if mirror:
        a3, a5 = d["copy"][4]
    a4 = a3 + 1
    name = f"door{n}"
    how = d["how"]
    tall = mirror and d.get("tall")
    if tall:
        h = tall[0] / s
        name = f"door{n}_copy"
    W, H = w * s, h * s
    swing_end = a3 - 1  # the opening reaches its rest a frame before the still
    close_start = a4
    close_end = a5 - 1

    def item_line(ix, iy, iscale, last):
        item = d["item"]
        # in a copy the item is its mirror: gone once taken, wherever the copy stands
        src = f"Mirror_{item}" if mirror else f"Item_{item}"
        emit(f"child clip {item} src={src} frames={a2 if not d.get('key') else 2}-{last} "
             f"x={ix * s:g} y={iy * s:g} scale={iscale * s:g}")

    if how in ("swing", "board"):
        if how == "swing":
            hx, hy, hw, hh = 0, 0, w, h
        else:
            hx, hy, hw, hh, ctl, _ = board_layout(d)
            board = f"door{n}_board"
            emit(f"child picture _ src={board} scale={s:g}")
            slot_lines(d, s)
        isc = 1 if hh > 100 else 0.9
        if tall:
            item_line(hx + hw / 2 - 40 * isc, tall[1] / s - 80 * isc, isc, a5 - 1)
        else:
            emit(f"child picture _ src=door{n}_inside x={hx * s:g} y={hy * s:g} scale={s:g}")
            item_line(hx + hw / 2 - 40 * isc, hy + hh * (0.78 if how == "swing" else 0.9) - 80 * isc, isc, a5 - 1)
        # the front swings on its left hinge: it narrows to nothing, then its inner face opens out to
        # the left of the hinge
        mid = a2 + max(1, (swing_end - a2) // 2)
        cmid = close_start + max(1, (close_end - close_start) // 2)
        if mirror and d.get("lock"):
            # a lock's copy shows the lock at rest until it is solved (the copy leaves frame 1 then);
            # the front with its wheels on the code swings only once the lock has opened
            emit(f"child picture _ src=door{n}_rest frames=1 x={hx * s:g} y={hy * s:g} scale={s:g}")
            span = f" frames={a2}-{a5}"
        else:
            span = ""
        emit(f"child picture front src={name}_front{span} x={hx * s:g} y={hy * s:g} scale={s:g}")
        emit(f"  key {a2} scaleX={s:g} scaleY={s:g} tween")
        emit(f"  key {mid} scaleX={0.02 * s:g} scaleY={s:g} visible=false")
        emit(f"  key {close_start} scaleX={0.02 * s:g} scaleY={s:g} visible=false")
        emit(f"  key {cmid} scaleX={0.02 * s:g} scaleY={s:g} visible=true tween")
        emit(f"  key {close_end} scaleX={s:g} scaleY={s:g}")
        back = f"Door{n}CopyBack" if tall else f"Door{n}Back"
        emit(f"child clip backFace src={back} frames={mid}-{cmid} x={hx * s:g} y={hy * s:g} scale={s:g}")
        emit(f"  key {mid} scaleX={0.02 * s:g} scaleY={s:g} tween")
        emit(f"  key {swing_end} scaleX={s:g} scaleY={s:g}")
        emit(f"  key {close_start} scaleX={s:g} scaleY={s:g} tween")
        emit(f"  key {cmid} scaleX={0.02 * s:g} scaleY={s:g}")
        if how == "swing":
            ctl = d.get("ctl", (hx + hw - CTL_W - 6, hy + 8))
    elif how in ("drawer", "keydrawer"):
        # the drawer slides out towards the player: its front drops and grows a little, the tray's
        # inside shows above it
        emit(f"child picture _ src=door{n}_inside scale={s:g}")
        isc = 1
        item_line(w / 2 - 40 * isc, h * 0.86 - 80 * isc, isc, a5 - 1)
        start = a2
        emit(f"child picture front src=door{n}_front scale={s:g}")
        emit(f"  key {start} x=0 y=0 scale={s:g} tween")
        emit(f"  key {swing_end} x={-w * 0.04 * s:g} y={h * 0.72 * s:g} scale={1.08 * s:g}")
        emit(f"  key {close_start} x={-w * 0.04 * s:g} y={h * 0.72 * s:g} scale={1.08 * s:g} tween")
        emit(f"  key {close_end} x=0 y=0 scale={s:g}")
        ctl = (w - 110, 6)
        if how == "keydrawer" and not mirror:
            # the key goes into the keyhole and turns a quarter before the drawer moves (frames 2-29)
            emit(f"child clip key src=Door{n}Key frames=2-29 x={w / 2:g} y={h / 2:g}")
            emit("  key 2 scale=0.6 alpha=0 tween")
            emit("  key 6 scale=0.9 alpha=1")
            emit("  key 9 rotation=0 scale=0.9 tween")
            emit("  key 20 rotation=90 scale=0.9")
            emit("  key 28 rotation=90 scale=0.9 alpha=1 tween")
            emit("  key 29 rotation=90 scale=0.9 alpha=0")
    elif how == "oven":
        # hinged at the bottom: the door folds down towards the player
        emit(f"child picture _ src=door{n}_inside scale={s:g}")
        isc = 1
        item_line(w / 2 - 40 * isc, h * 0.78 - 80 * isc, isc, a5 - 1)
        emit(f"child clip front src=Door{n}Fold y={h * s:g} scale={s:g}")
        emit(f"  key {a2} scaleX={s:g} scaleY={s:g} tween")
        emit(f"  key {swing_end} scaleX={s:g} scaleY={0.14 * s:g}")
        emit(f"  key {close_start} scaleX={s:g} scaleY={0.14 * s:g} tween")
        emit(f"  key {close_end} scaleX={s:g} scaleY={s:g}")
        ctl = (w - 110, 8)
    elif how == "lid":
        # hinged at the back: the lid lifts; seen from the front it shortens upwards and its underside
        # shows
        emit(f"child picture _ src=door{n}_inside scale={s:g}")
        isc = 1.2
        item_line(w / 2 - 40 * isc, h - 80 * isc - 6, isc, a5 - 1)
        emit(f"child picture front src=door{n}_front scale={s:g}")
        emit(f"  key {a2} scaleX={s:g} scaleY={s:g} tween")
        emit(f"  key {swing_end} scaleX={s:g} scaleY={0.16 * s:g}")
        emit(f"  key {close_start} scaleX={s:g} scaleY={0.16 * s:g} tween")
        emit(f"  key {close_end} scaleX={s:g} scaleY={s:g}")
        ctl = (w - 110, h - 60)

    if mirror:
        return
    cx, cy = ctl
    emit(f"child clip d{n}close src=CtlClose frames={a2}-{a3} x={cx:g} y={cy:g} hand=true")
    emit(f"child clip d{n}again src=CtlOpen frames={a5} x={cx:g} y={cy:g} hand=true")
    if d["own"]:
        emit(f"child clip d{n}open src=CtlOpen frames=1 x={cx:g} y={cy:g} hand=true")


def board_layout(d):
    """Where a board's parts stand: the hatch (x, y, w, h) low on the board, the Close control beside it
    on the right (the hatch moves left of the middle to make room, its door swings open on the left),
    and the baseline of the board's word, under the row of sockets."""
    w, h = d["place"][2], d["place"][3]
    hw, hh = min(170, w * 0.45), min(120, h * 0.42)
    hy = h - hh - 22
    hx = min((w - hw) / 2, w - 16 - CTL_W - 14 - hw)
    ctl = (w - 16 - CTL_W, hy + (hh - CTL_H) / 2)
    size = min(80, w / len(d["slots"]) - 12)
    return hx, hy, hw, hh, ctl, 24 + size + 15


def slot_lines(d, s):
    """The board's sockets, d1.. in a row along its top."""
    x0, y0, w, h = d["place"]
    keys = d.get("slots", [])
    if not keys:
        return
    gap = w / len(keys)
    size = min(80, gap - 12)
    for i, key in enumerate(keys):
        sx = gap * i + (gap - size) / 2
        emit(f"child clip d{i + 1} src=Slot_{key} x={sx * s:g} y={24 * s:g} scale={size / 80 * s:g}")


def draw_door(d):
    n = d["n"]
    x0, y0, w, h = d["place"]
    how = d["how"]
    if how == "board":
        _, _, hw, hh, _, label_y = board_layout(d)
        body = rrect(1.5, 1.5, w - 3, h - 3, 12, d["face"], 3)
        body += rrect(12, 12, w - 24, h - 24, 8, d["trim"], 2.5, extra='fill-opacity="0.45"')
        for i in range(len(d["slots"])):
            gap = w / len(d["slots"])
            size = min(80, gap - 12)
            sx = gap * i + (gap - size) / 2
            body += rrect(sx - 4, 20, size + 8, size + 8, 12, INK, 0, extra='fill-opacity="0.22"')
        body += (f'<text x="{w / 2:g}" y="{label_y:g}" font-family="Quicksand, DejaVu Sans" font-size="14" '
                 f'font-weight="bold" text-anchor="middle" fill="{INK}" fill-opacity="0.55">'
                 f'{"PLACE THE SET" if n != 5 else "NOTES"}</text>\n')
        svg(f"door{n}_board", w, h, body)
        panel_svg(f"door{n}_front", hw, hh, d["face"], d["trim"], "knob")
        back_svg(f"door{n}_back", hw * 0.3, hh, d["face"])
        inside_svg(f"door{n}_inside", hw, hh, d["inside"], shelf=False)
    elif how == "oven":
        body = rrect(1.5, 1.5, w - 3, h - 3, 10, "#e9e4da", 3)
        body += rrect(30, 24, w - 60, h - 70, 10, d["face"], 3)
        body += rrect(42, 34, w - 84, 14, 6, "#ffffff", 0, extra='fill-opacity="0.2"')
        body += rrect(w / 2 - 90, h - 38, 180, 18, 9, "#9aa7ad", 3)
        svg(f"door{n}_front", w, h, body)
        inside_svg(f"door{n}_inside", w, h, d["inside"])
    elif how == "lid":
        body = rrect(1.5, 1.5, w - 3, h - 3, 14, d["face"], 3)
        body += rrect(16, 16, w - 32, h - 32, 10, "#ffffff", 0, extra='fill-opacity="0.12"')
        for bx in (40, w - 70):
            body += rrect(bx, 0, 30, h, 4, d["trim"], 3)
        body += rrect(w / 2 - 24, h - 36, 48, 30, 6, d["trim"], 3)
        svg(f"door{n}_front", w, h, body)
        inside_svg(f"door{n}_inside", w, h, d["inside"], shelf=False)
    else:
        lock = d.get("lock")
        panel_svg(f"door{n}_front", w, h, d["face"], d["trim"], d["knob"] if how != "keydrawer" else None,
                  lock_faces.still_wheels(lock, w, h) if lock else "")
        if lock:
            panel_svg(f"door{n}_face", w, h, d["face"], d["trim"], None, lock_faces.plate(w, h))
            if d["copy"]:
                panel_svg(f"door{n}_rest", w, h, d["face"], d["trim"], None,
                          lock_faces.still_wheels(lock, w, h, [1, 1, 1]))
        if how == "keydrawer":
            # the drawer front with its keyhole plate in the middle
            body = rrect(1.5, 1.5, w - 3, h - 3, 8, d["face"], 3)
            body += rrect(14, 14, w - 28, h - 28, 6, d["trim"], 2.5, extra='fill-opacity="0.3"')
            body += rrect(w / 2 - 22, h / 2 - 34, 44, 68, 10, "#d9a441", 3)
            body += (f'<circle cx="{w / 2:g}" cy="{h / 2 - 8:g}" r="8" fill="{INK}"/>'
                     f'<rect x="{w / 2 - 4:g}" y="{h / 2 - 8:g}" width="8" height="26" rx="3" fill="{INK}"/>\n')
            svg(f"door{n}_front", w, h, body)
        if how == "swing":
            back_svg(f"door{n}_back", w * 0.3, h, d["face"])
        if d.get("tall"):
            th = d["tall"][0] * w / d["copy"][3]
            panel_svg(f"door{n}_copy_front", w, th, d["face"], d["trim"], d["knob"])
            back_svg(f"door{n}_copy_back", w * 0.3, th, d["face"])
        inside_svg(f"door{n}_inside", w, h, d["inside"], shelf=how == "swing")

    # helper clips: the inner face grows leftwards from the hinge; the oven door folds on its bottom
    if how in ("swing", "board"):
        bw = (min(170, w * 0.45) if how == "board" else w) * 0.3
        emit(f"clip Door{n}Back")
        emit(f"child picture _ src=door{n}_back x={-bw:g}")
        emit()
    if d.get("tall"):
        emit(f"clip Door{n}CopyBack")
        emit(f"child picture _ src=door{n}_copy_back x={-w * 0.3:g}")
        emit()
    if how == "oven":
        emit(f"clip Door{n}Fold")
        emit(f"child picture _ src=door{n}_front y={-h:g}")
        emit()
    if how == "keydrawer":
        emit(f"clip Door{n}Key")
        emit("child picture _ src=item_key1 x=-40 y=-40")
        emit()

    a2, e1, a3, e2, a5 = d["frames"]
    emit(f"# Door {n} in \"{d['view']}\" at {x0},{y0} ({w} x {h}).")
    emit(f"clip {d.get('clip', f'Door{n}')}")
    emit(f"class {d.get('cls', 'Door')}")
    emit(f"frames {a5}")
    if n == 6:
        emit("label 2 a6")
    emit(f"label {a2} a2")
    emit(f"label {a3} a3")
    emit(f"label {a3 + 1} a4")
    emit(f"label {a5} a5")
    if d.get("hit"):
        emit(f"child rect hit x=8 y=8 w={w - 16} h={h - 16} fill=#ffffff fillAlpha=0")
    if n == 6:
        emit(f"child rect hit x={w / 2 - 40:g} y={h / 2 - 50:g} w=80 h=100 fill=#ffffff fillAlpha=0")
    door_children(d, "", 1, False)
    lock_face(d, 1, False)
    emit()
    if d["copy"]:
        room, cx, cy, cw, (ca3, ca5) = d["copy"]
        s = cw / w
        emit(f"# Door {n}'s copy in \"{room}\" at {cx},{cy}.")
        emit(f"clip {d.get('copy_clip', f'Door{n}Copy')}")
        emit("class DoorMirror")
        emit(f"frames {ca5}")
        emit(f"label 2 a2")
        emit(f"label {ca3} a3")
        emit(f"label {ca5} a5")
        door_children(d, "", s, True)
        lock_face(d, s, True)
        emit()


def lock_face(d, s, mirror):
    """The lock on a door's closed face (frame 1): door 2's seven letter boxes on their brass plate."""
    if d.get("lock_face") != "letters":
        return
    w, h = d["place"][2], d["place"][3]
    if mirror and d.get("tall"):
        h = d["tall"][0] / s
    px, py = (w - 380) / 2, (h - 92) / 2
    emit(f"child picture _ src=mech_letter_plate frames=1 x={px * s:g} y={py * s:g} scale={s:g}")
    if mirror:
        return
    for i in range(7):
        emit(f"child input txt{i + 1} frames=1 x={px + 14 + i * 51:g} y={py + 20:g} width=44 size=40 bold=true "
             f"align=centre color=#2b2320 allow=A-Z maxChars=1 tabOrder={i + 1}")


def slots():
    # A slot: the socket stays; the item drops in from above and settles (frames 2-11).
    emit("# The sockets of the boards: empty at 1, the item arriving 2-11, in place at 11 (\"a3\").")
    body = rrect(2, 2, 76, 76, 14, "#fbf3e0", 3)
    body += rrect(8, 8, 64, 64, 10, INK, 0, extra='fill-opacity="0.12"')
    body += (f'<circle cx="40" cy="40" r="10" fill="none" stroke="{INK}" stroke-width="2" '
             'stroke-dasharray="4 4" stroke-opacity="0.5"/>\n')
    svg("door_socket", 80, 80, body)
    glow = ('<circle cx="40" cy="40" r="36" fill="#fff6c8" fill-opacity="0.75"/>\n'
            '<circle cx="40" cy="40" r="36" fill="none" stroke="#d9a441" stroke-width="3"/>\n')
    svg("door_socket_glow", 80, 80, glow)
    for key in ["paper1", "paper2", "paper3", "paper4", "paper5", "leaf1", "leaf2", "leaf3", "leaf4", "leaf5",
                "icon3", "icon4", "icon5", "heart", "diomand", "star", "icon1", "icon2", "icon6", "icon7"]:
        emit(f"clip Slot_{key}")
        emit("class ItemSlot")
        emit("frames 11")
        emit("label 11 a3")
        emit("child picture _ src=door_socket")
        emit("child picture _ src=door_socket_glow frames=2-11 alpha=0")
        emit("  key 2 alpha=0 tween")
        emit("  key 8 alpha=1 tween")
        emit("  key 11 alpha=0.35")
        # the picture stands on every frame, unseen while the socket is empty: its name says the flag
        emit(f"child picture {key} src=item_{key} x=16 y=-40 scale=0.6 alpha=0")
        emit("  key 2 x=16 y=-40 scale=0.6 alpha=0 tween")
        emit("  key 7 x=4 y=4 scale=0.9 alpha=1 tween")
        emit("  key 9 x=10 y=10 scale=0.75 tween")
        emit("  key 11 x=8 y=8 scale=0.8")
        emit()


def stick_place():
    w, h = 256, 60
    body = (f'<path d="M6 30 Q20 4 64 10 Q128 -2 192 10 Q236 4 250 30 Q240 56 128 58 Q16 56 6 30 Z" '
            f'fill="#6b4a2f" stroke="{INK}" stroke-width="3"/>\n'
            '<circle cx="60" cy="28" r="4" fill="#4a321f"/><circle cx="150" cy="20" r="5" fill="#4a321f"/>'
            '<circle cx="200" cy="36" r="4" fill="#4a321f"/><circle cx="110" cy="40" r="3" fill="#4a321f"/>\n')
    svg("door_soil", w, h, body)
    hole = (f'<ellipse cx="128" cy="34" rx="120" ry="24" fill="#3a2618" stroke="{INK}" stroke-width="3"/>\n'
            '<ellipse cx="128" cy="40" rx="100" ry="14" fill="#2b1c12"/>\n')
    svg("door_soil_dug", w, h, hole)
    for name, cls, mirror in (("StickPlace", "StickPlace", False), ("StickPlaceMirror", "StickPlaceMirror", True)):
        emit(f"# The flower pot's soil in \"f17\" (and its copy in \"f3\"): the stick digs it away, leaf 2 shows.")
        emit(f"clip {name}")
        emit(f"class {cls}")
        emit("frames 33")
        emit("label 2 a2")
        emit("label 33 a3")
        if not mirror:
            emit("child rect hit x=-10 y=-40 w=276 h=110 fill=#ffffff fillAlpha=0")
        emit("child picture _ src=door_soil_dug")
        emit("child clip leaf2 src=Item_leaf2 x=88 y=-34 scale=1.0")
        emit("child picture a src=door_soil")
        emit("  key 20 alpha=1 tween")
        emit("  key 32 alpha=0")
        if not mirror:
            emit("child clip _ src=StickDig frames=2-32 x=150 y=-150")
            emit("  key 2 y=-150 rotation=20 alpha=0 tween")
            emit("  key 6 y=-120 rotation=20 alpha=1 tween")
            emit("  key 12 y=-60 rotation=-10 tween")
            emit("  key 16 y=-80 rotation=25 tween")
            emit("  key 22 y=-60 rotation=-15 tween")
            emit("  key 28 y=-140 rotation=10 alpha=1 tween")
            emit("  key 32 y=-170 rotation=10 alpha=0")
        emit()
    emit("clip StickDig")
    emit("child picture _ src=item_stick x=-40 y=0 scale=1.6")
    emit()


def exit_clips():
    # The keyhole plate of the front door, close.
    w, h = 208, 272
    body = rrect(1.5, 1.5, w - 3, h - 3, 40, "#d9a441", 3)
    body += rrect(16, 16, w - 32, h - 32, 30, "#f0c76a", 2.5)
    body += (f'<circle cx="104" cy="112" r="30" fill="{INK}"/>'
             f'<path d="M88 120 L80 196 L128 196 L120 120 Z" fill="{INK}"/>\n'
             '<circle cx="104" cy="40" r="8" fill="#8a5a32"/><circle cx="104" cy="232" r="8" fill="#8a5a32"/>\n')
    svg("exit_plate_lock", w, h, body)
    emit("# The keyhole of the front door in \"f43\": the main key goes in and turns (\"key\" at frame 8).")
    emit("clip ExitLock")
    emit("class ExitLock")
    emit("frames 17")
    emit("label 2 a2")
    emit("child picture _ src=exit_plate_lock")
    emit("child rect hit x=44 y=60 w=120 h=160 fill=#ffffff fillAlpha=0")
    emit("child clip key src=ExitKey frames=2-17 x=104 y=140")
    emit("  key 2 scale=2.2 alpha=0 tween")
    emit("  key 6 scale=1.6 alpha=1")
    emit("  key 8 rotation=0 tween")
    emit("  key 15 rotation=90")
    emit()
    emit("clip ExitKey")
    emit("child picture _ src=item_mainkey x=-40 y=-40")
    emit()

    # The front door of the hall and the light behind it.
    w, h = 124, 194
    body = (f'<rect x="0" y="0" width="{w}" height="{h}" fill="#bfe6f2"/>'
            f'<circle cx="88" cy="46" r="18" fill="#ffe28a"/>'
            f'<path d="M0 140 Q40 116 80 132 T124 126 V194 H0 Z" fill="#8cc084"/>'
            f'<path d="M0 160 Q60 146 124 164 V194 H0 Z" fill="#6fa86a"/>'
            f'<path d="M52 194 L60 150 L66 150 L76 194 Z" fill="#e2cfa0"/>'
            f'<rect x="1.5" y="1.5" width="{w - 3}" height="{h - 3}" fill="none" stroke="{INK}" stroke-width="3"/>\n')
    svg("exit_outside", w, h, body)
    body = rrect(1.5, 1.5, w - 3, h - 3, 6, "#2f7f7a", 3)
    for (x, y, ww, hh) in ((14, 14, 96, 52), (14, 86, 42, 94), (68, 86, 42, 94)):
        body += rrect(x, y, ww, hh, 6, "#276c67", 2.5)
    body += (f'<path d="M50 32 a12 12 0 1 0 24 0" fill="none" stroke="#d9a441" stroke-width="5"/>'
             f'<rect x="40" y="52" width="44" height="8" rx="4" fill="#d9a441" stroke="{INK}" stroke-width="2"/>\n')
    body += rrect(92, 84, 22, 42, 8, "#d9a441", 2.5)
    body += f'<circle cx="103" cy="98" r="4" fill="{INK}"/><rect x="101" y="98" width="4" height="14" fill="{INK}"/>\n'
    svg("exit_door_front", w, h, body)
    back_svg("exit_door_back", w * 0.32, h, "#2f7f7a")
    emit("# The front door of the hall: opens slowly into the garden's light (frames 2-119).")
    emit("clip ExitDoor")
    emit("class ExitDoor")
    emit("frames 119")
    emit("label 2 a2")
    emit("child picture _ src=exit_outside")
    emit("child picture front src=exit_door_front")
    emit("  key 2 scaleX=1 tween")
    emit("  key 60 scaleX=0.02 visible=false")
    emit("child clip _ src=ExitDoorBack frames=60-119")
    emit("  key 60 scaleX=0.02 tween")
    emit("  key 100 scaleX=1")
    emit("child rect _ frames=100-119 w=124 h=194 fill=#fff6c8 fillAlpha=0")
    emit("  key 100 alpha=0 tween")
    emit("  key 119 alpha=0.5")
    emit()
    emit("clip ExitDoorBack")
    emit(f"child picture _ src=exit_door_back x={-w * 0.32:g}")
    emit()
    emit("# A plain holder: the exit door stands in it, so the play screen is two levels up.")
    emit("clip ExitHolder")
    emit("child clip exitDoor src=ExitDoor")
    emit()
    emit("# The hatch of \"f26\": a plain holder of door 9.")
    emit("clip HatchHolder")
    emit("child clip door src=Door9")
    emit()


def main():
    emit("# Generated by tools/draw_doors.py: the doors and their copies, the boards' sockets, the stick")
    emit("# place and the exit. Edit the script and run it again rather than this file.")
    emit()
    controls()
    for d in DOORS:
        draw_door(d)
    slots()
    stick_place()
    exit_clips()
    out_clip.write("assets/clips/doors.clip")


main()
