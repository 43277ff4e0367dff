#!/usr/bin/env python3
"""Draws the item-opened mechanisms, the book, the button panel and the letter lock's face.

Writes assets/pictures/mech_*.svg and assets/clips/mechs.clip. Frame numbers come from the clip classes
(puzzles/BalloonToy.h, GreenBox.h, OpeningBook.h, OpenedBox.h, ButtonPanel.h); the letter lock door
itself is drawn with the other doors by tools/draw_doors.py.

Run from the repository root: python3 tools/draw_mechs.py
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from artwork import INK, Timelines, rrect, svg  # noqa: E402

out = Timelines()
emit = out.emit


def worn_paint(cx, cy):
    """Paint rubbed pale where a finger has pressed a button many times."""
    return (f'<path d="M{cx - 17} {cy + 2} Q{cx - 14} {cy - 16} {cx + 2} {cy - 17} Q{cx + 19} {cy - 12} {cx + 17} {cy + 4} '
            f'Q{cx + 13} {cy + 19} {cx - 3} {cy + 17} Q{cx - 18} {cy + 14} {cx - 17} {cy + 2} Z" '
            'fill="#ffffff" fill-opacity="0.3"/>\n')


def thumbprint(cx, cy):
    """A smudged thumbprint: a few nested arcs."""
    arcs = "".join(f'<ellipse cx="{cx}" cy="{cy}" rx="{r}" ry="{r * 1.3:g}" transform="rotate(-30 {cx} {cy})"/>'
                   for r in (3.5, 7, 10.5))
    return (f'<g fill="none" stroke="{INK}" stroke-width="1.6" stroke-opacity="0.6" stroke-dasharray="6 2">'
            f'{arcs}</g>\n')


def button_panel():
    # Four round buttons on a steel plate, two by two, each with its number so that "the fourth" reads;
    # the fourth is worn.
    w, h = 308, 236
    body = rrect(1.5, 1.5, w - 3, h - 3, 16, "#aeb9bf", 3)
    body += rrect(12, 12, w - 24, h - 24, 12, "#8d9aa1", 0, extra='fill-opacity="0.5"')
    for i, (cx, cy) in enumerate(((94, 68), (214, 68), (94, 168), (214, 168))):
        body += f'<circle cx="{cx}" cy="{cy + 4}" r="44" fill="{INK}" fill-opacity="0.25"/>\n'
        body += f'<circle cx="{cx}" cy="{cy}" r="42" fill="#6f7c83" stroke="{INK}" stroke-width="3"/>\n'
    svg("mech_panel", w, h, body)
    colours = ["#b83a32", "#d9a441", "#2f7f7a", "#3d6fb0"]
    for i, c in enumerate(colours):
        n = i + 1
        # the fourth button is the one the family always pressed: its paint is rubbed pale in the middle
        # and a thumbprint is left on it, the only fair hint that it is the right one
        wear = worn_paint(36, 36) if n == 4 else ""
        up = (f'<circle cx="36" cy="36" r="33" fill="{c}" stroke="{INK}" stroke-width="3"/>\n'
              f'<ellipse cx="30" cy="24" rx="16" ry="9" fill="#ffffff" fill-opacity="0.35"/>\n' + wear +
              f'<text x="36" y="48" font-family="Quicksand, DejaVu Sans" font-size="34" font-weight="bold" '
              f'text-anchor="middle" fill="#fbf3e0">{n}</text>\n' + (thumbprint(47, 50) if n == 4 else ""))
        svg(f"mech_button{n}_up", 72, 72, up)
        down = (f'<circle cx="36" cy="38" r="31" fill="{c}" stroke="{INK}" stroke-width="3"/>\n'
                f'<circle cx="36" cy="38" r="31" fill="{INK}" fill-opacity="0.3"/>\n' + (worn_paint(36, 38) if n == 4 else "") +
                f'<text x="36" y="50" font-family="Quicksand, DejaVu Sans" font-size="32" font-weight="bold" '
                f'text-anchor="middle" fill="#fbf3e0" fill-opacity="0.8">{n}</text>\n')
        svg(f"mech_button{n}_down", 72, 72, down)
        emit(f"clip PanelButton{n}")
        emit("frames 2")
        emit(f"child picture _ src=mech_button{n}_up frames=1 x=-36 y=-36")
        emit(f"child picture _ src=mech_button{n}_down frames=2 x=-36 y=-36")
        emit()
    emit("# The four-button panel of \"f25\" (at 246,82): buttons d1..d4, each at rest on 1, down on 2.")
    emit("clip ButtonPanel")
    emit("class ButtonPanel")
    emit("child picture _ src=mech_panel")
    for i, (cx, cy) in enumerate(((94, 68), (214, 68), (94, 168), (214, 168))):
        emit(f"child clip d{i + 1} src=PanelButton{i + 1} x={cx} y={cy} hand=true")
    emit()
    # The kitchen's copy on its plate (56 x 42): the four buttons small; once open the fourth glows green.
    for state, lit in (("shut", False), ("open", True)):
        body = rrect(1, 1, 54, 40, 6, "#aeb9bf", 2)
        for i, (cx, cy) in enumerate(((18, 13), (38, 13), (18, 29), (38, 29))):
            fill = "#7fd06a" if lit and i == 3 else colours[i]
            body += f'<circle cx="{cx}" cy="{cy}" r="6.5" fill="{fill}" stroke="{INK}" stroke-width="1.5"/>\n'
            if i == 3 and not lit:
                body += f'<circle cx="{cx}" cy="{cy}" r="3.5" fill="#ffffff" fill-opacity="0.4"/>\n'
        svg(f"mech_panel_mini_{state}", 56, 42, body)
    emit("# The kitchen's copy of the panel (at 592,82): closed on 1, open on 2.")
    emit("clip ButtonPanelMirror")
    emit("class ButtonPanelMirror")
    emit("frames 2")
    emit("child picture _ src=mech_panel_mini_shut frames=1")
    emit("child picture _ src=mech_panel_mini_open frames=2")
    emit()


def book():
    # The red book on the blotter: closed, the cover (its right half) swings over the spine to the left
    # and shows the spread with the three symbols, in the order the symbol wheels take them.
    w, h = 230, 280
    cover = rrect(1.5, 1.5, w - 3, h - 3, 10, "#b83a32", 3)
    cover += rrect(14, 14, w - 28, h - 28, 8, "none", 2.5, stroke="#d9a441")
    cover += (f'<circle cx="{w / 2:g}" cy="{h / 2 - 10:g}" r="36" fill="none" stroke="#d9a441" stroke-width="3"/>'
              f'<path d="M{w / 2 - 18:g} {h / 2 - 10:g} l18 -22 l18 22 l-18 22 Z" fill="#d9a441"/>\n')
    cover += rrect(0, 0, 12, h, 4, INK, 0, extra='fill-opacity="0.25"')
    svg("mech_book_cover", w, h, cover)
    inner = rrect(1.5, 1.5, w - 3, h - 3, 10, "#8f2c26", 3)
    inner += rrect(10, 10, w - 20, h - 20, 6, "#fbf3e0", 2)
    svg("mech_book_inner", w, h, inner)
    page = rrect(1.5, 1.5, w - 3, h - 3, 6, "#fbf3e0", 3)
    for y in range(40, h - 30, 22):
        page += f'<path d="M24 {y} H{w - 24}" stroke="{INK}" stroke-opacity="0.08" stroke-width="2"/>\n'
    page += (f'<text x="{w / 2:g}" y="40" font-family="Quicksand, DejaVu Sans" font-size="18" font-weight="bold" '
             f'text-anchor="middle" fill="{INK}" fill-opacity="0.6">1 - 2 - 3</text>\n')
    svg("mech_book_page", w, h, page)
    emit("# The red book of \"f29\" (at 170,110): closed on 1, opening 2-59, open at 60 (\"a3\").")
    emit("clip OpeningBook")
    emit("class OpeningBook")
    emit("frames 60")
    emit("label 60 a3")
    emit("child picture _ src=mech_book_page x=230 frames=1-60")
    # the symbols on the right-hand page, uncovered by the cover: drop, moon, star (the wheels'
    # positions 4, 2, 3)
    for i, sym in enumerate((4, 2, 3)):
        emit(f"child picture _ src=dial_symbol_{sym} frames=30-60 x={256 + i * 66} y=110 scale=1.3")
        emit(f'child text _ text="{i + 1}" frames=30-60 x={256 + i * 66} y=190 width=62 size=22 bold=true align=centre')
    # the cover narrows onto the spine, then its inside opens out to the left
    emit("child picture _ src=mech_book_cover x=230 frames=1-29")
    emit("  key 2 scaleX=1 tween")
    emit("  key 29 scaleX=0.03")
    emit("child clip _ src=BookInner x=230 frames=30-60")
    emit("  key 30 scaleX=0.03 tween")
    emit("  key 58 scaleX=1")
    emit("child clip mc src=BookCoverTap frames=1 x=230 hand=true")
    emit()
    emit("# The cover's tap target (a clip, so that it takes taps).")
    emit("clip BookCoverTap")
    emit("child rect _ w=230 h=280 fill=#ffffff fillAlpha=0")
    emit()
    emit("clip BookInner")
    emit("child picture _ src=mech_book_inner x=-230")
    emit()


def balloon():
    # The balloon toy of "f21" (at 250,40, 300 x 320): a red balloon on its string; the pin pops it
    # (2-10), the leaf inside falls to the floor of the close-up (LeafReveal, 2-16).
    w, h = 300, 320
    skin = (f'<path d="M150 22 C214 22 252 74 246 140 C240 200 194 246 150 250 C106 246 60 200 54 140 '
            f'C48 74 86 22 150 22 Z" fill="#d9433a" stroke="{INK}" stroke-width="3"/>\n'
            f'<ellipse cx="112" cy="86" rx="26" ry="40" fill="#ffffff" fill-opacity="0.3" transform="rotate(20 112 86)"/>\n'
            f'<path d="M140 250 L150 264 L160 250 Z" fill="#b83a32" stroke="{INK}" stroke-width="3" stroke-linejoin="round"/>\n')
    svg("mech_balloon_skin", w, h, skin)
    string = (f'<path d="M150 264 C130 286 170 300 150 318" fill="none" stroke="{INK}" stroke-width="2.5"/>\n')
    svg("mech_balloon_string", w, h, string)
    burst = ""
    for a in range(0, 360, 30):
        burst += (f'<path d="M150 136 l0 -70" stroke="#d9a441" stroke-width="6" stroke-linecap="round" '
                  f'transform="rotate({a} 150 136)" stroke-dasharray="30 40"/>\n')
    burst += (f'<path d="M110 120 l-18 -8 l6 -18 Z M196 150 l20 4 l-4 18 Z M140 196 l-6 20 l18 -2 Z" '
              f'fill="#d9433a" stroke="{INK}" stroke-width="2"/>\n')
    svg("mech_balloon_burst", w, h, burst)
    emit("# The balloon toy: whole on 1, the pop 2-10 (\"a2\"), popped at 11 (\"a3\") with the leaf.")
    emit("clip BalloonToy")
    emit("class BalloonToy")
    emit("frames 11")
    emit("label 2 a2")
    emit("label 11 a3")
    emit("child picture _ src=mech_balloon_string")
    emit("child clip as1 src=LeafReveal x=110 y=96")
    emit("child picture az src=mech_balloon_skin frames=1-11")
    emit("  key 2 x=0 y=0 scale=1 alpha=1 tween")
    emit("  key 6 x=-15 y=-14 scale=1.1 alpha=0.8 tween")
    emit("  key 10 x=-30 y=-28 scale=1.2 alpha=0")
    emit("child picture _ src=mech_balloon_burst frames=3-10 alpha=0")
    emit("  key 3 alpha=1 tween")
    emit("  key 10 alpha=0")
    emit()
    emit("# Leaf 4 inside the balloon: hidden on 1, it falls 2-16 (\"a2\"), lies takeable at 17 (\"a3\").")
    emit("clip LeafReveal")
    emit("class LeafReveal")
    emit("frames 17")
    emit("label 2 a2")
    emit("label 17 a3")
    emit("child clip leaf4 src=Item_leaf4 frames=2-17 x=0 y=0")
    emit("  key 2 y=0 rotation=0 alpha=0 tween")
    emit("  key 5 y=20 rotation=-15 alpha=1 tween")
    emit("  key 10 y=110 rotation=20 tween")
    emit("  key 14 y=150 rotation=-8 tween")
    emit("  key 17 y=140 rotation=0")
    emit()


def green_box():
    # The green gift box of "f39" (at 220,60, 360 x 300): it turns to face the player (1-9), the knife
    # cuts its string (10-25), the lid lifts off (26-40), the diamond lies inside (41, "a3").
    w, h = 360, 300
    base = rrect(40, 120, 280, 170, 10, "#4f9a5a", 3)
    base += rrect(40, 120, 280, 26, 6, INK, 0, extra='fill-opacity="0.18"')
    svg("mech_green_base", w, h, base)
    ribbon = (f'<rect x="166" y="120" width="28" height="170" fill="#d9a441" stroke="{INK}" stroke-width="2.5"/>\n')
    svg("mech_green_ribbon", w, h, ribbon)
    lid = rrect(26, 84, 308, 50, 10, "#5fb06a", 3)
    lid += (f'<rect x="166" y="84" width="28" height="50" fill="#d9a441" stroke="{INK}" stroke-width="2.5"/>\n'
            f'<path d="M180 84 C140 40 120 70 150 84 Z M180 84 C220 40 240 70 210 84 Z" fill="#d9a441" '
            f'stroke="{INK}" stroke-width="2.5" stroke-linejoin="round"/>\n')
    svg("mech_green_lid", w, h, lid)
    inside = (rrect(50, 126, 260, 40, 8, "#2f5f36", 0) +
              f'<path d="M40 140 L320 140" stroke="{INK}" stroke-width="3"/>\n')
    svg("mech_green_inside", w, h, inside)
    knife = (f'<path d="M4 20 L90 12 L96 20 L90 28 Z" fill="#d9dee2" stroke="{INK}" stroke-width="2.5" stroke-linejoin="round"/>'
             + rrect(96, 12, 50, 16, 6, "#8a5a32", 2.5))
    svg("mech_green_knife", 150, 40, knife)
    emit("# The green box: turning 1-9, facing at 9 (\"a2\"), cut 10-40 (\"a5\"), open at 41 (\"a3\").")
    emit("clip GreenBox")
    emit("class GreenBox")
    emit("frames 41")
    emit("label 9 a2")
    emit("label 10 a5")
    emit("label 41 a3")
    emit("child picture _ src=mech_green_base")
    emit("  key 1 x=150 scaleX=0.15 tween")
    emit("  key 8 x=0 scaleX=1")
    emit("child picture _ src=mech_green_inside frames=26-41 alpha=0")
    emit("  key 26 alpha=0 tween")
    emit("  key 34 alpha=1")
    emit("child clip diomand src=Item_diomand frames=30-41 x=140 y=100")
    emit("  key 30 y=140 alpha=0 tween")
    emit("  key 40 y=100 alpha=1")
    emit("child picture _ src=mech_green_ribbon frames=1-25")
    emit("  key 1 x=150 scaleX=0.15 tween")
    emit("  key 8 x=0 scaleX=1")
    emit("  key 14 alpha=1 tween")
    emit("  key 25 alpha=0")
    emit("child picture _ src=mech_green_lid frames=1-40")
    emit("  key 1 x=150 scaleX=0.15 tween")
    emit("  key 8 x=0 y=0 scaleX=1")
    emit("  key 26 x=0 y=0 rotation=0 alpha=1 tween")
    emit("  key 40 x=120 y=-90 rotation=18 alpha=0")
    emit("child picture _ src=mech_green_knife frames=10-25 x=-120 y=150")
    emit("  key 10 x=-120 y=150 alpha=0 tween")
    emit("  key 13 x=20 y=150 alpha=1 tween")
    emit("  key 22 x=230 y=150 alpha=1 tween")
    emit("  key 25 x=330 y=150 alpha=0")
    emit("child rect hit frames=9 x=40 y=84 w=280 h=206 fill=#ffffff fillAlpha=0")
    emit()


def leaf_box():
    # The cardboard box of "f24" (at 190,60, 420 x 300): five leaf-shaped sockets on its lid; when the
    # five leaves are in, the lid opens (frame 2) on icon 2, which stands inside the box: its foot is
    # hidden behind the box's front wall, drawn over it.
    w, h = 420, 300
    box = rrect(20, 110, 380, 180, 8, "#c9995f", 3)
    box += f'<path d="M20 170 H400" stroke="{INK}" stroke-width="2" stroke-opacity="0.3"/>\n'
    svg("mech_leafbox_base", w, h, box)
    lid = rrect(10, 10, 400, 110, 10, "#d9aa6c", 3)
    lid += rrect(22, 22, 376, 86, 8, "#ffffff", 0, extra='fill-opacity="0.15"')
    svg("mech_leafbox_lid", w, h, lid)
    # open: the lid tilted back and the dark inside of the box seen over its front wall
    openlid = (f'<path d="M20 110 L60 40 L360 40 L400 110 Z" fill="#8a6234" stroke="{INK}" stroke-width="3" stroke-linejoin="round"/>\n'
               + rrect(22, 104, 376, 60, 6, "#4a3322", 3)
               + rrect(26, 108, 368, 14, 5, INK, 0, extra='fill-opacity="0.35"'))
    svg("mech_leafbox_open", w, h, openlid)
    # the front wall on a canvas of its own size (it stands at 18,144 in the box)
    wall = rrect(2, 2, 380, 144, 8, "#c9995f", 3)
    wall += rrect(10, 8, 364, 6, 3, "#ffffff", 0, extra='fill-opacity="0.25"')
    wall += f'<path d="M2 46 H382" stroke="{INK}" stroke-width="2" stroke-opacity="0.3"/>\n'
    svg("mech_leafbox_wall", 384, 148, wall)
    emit("# The leaf box: closed on 1 (slots d1..d5 on the lid, drop area hit), open on 2 with icon 2 standing")
    emit("# inside it, behind the front wall.")
    emit("clip LeafBox")
    emit("class LeafBox")
    emit("frames 2")
    emit("child picture _ src=mech_leafbox_base")
    emit("child picture _ src=mech_leafbox_open frames=2")
    emit("child clip icon2 src=Item_icon2 frames=2 x=170 y=84")
    emit("child picture _ src=mech_leafbox_wall frames=2 x=18 y=144")
    emit("child picture _ src=mech_leafbox_lid frames=1")
    for i in range(5):
        emit(f"child clip d{i + 1} src=Slot_leaf{i + 1} frames=1 x={28 + i * 76} y=26 scale=0.8")
    emit("child rect hit frames=1 x=10 y=10 w=400 h=280 fill=#ffffff fillAlpha=0")
    emit()


def icon_panel():
    # The hall's socket panel of "f31" (at 206,76, 388 x 258): three sockets over door 11.
    w, h = 388, 258
    body = rrect(1.5, 1.5, w - 3, h - 3, 12, "#c98f3a", 3)
    body += rrect(12, 12, w - 24, 96, 10, INK, 0, extra='fill-opacity="0.15"')
    body += rrect(128, 116, 132, 130, 8, INK, 0, extra='fill-opacity="0.3"')
    svg("mech_iconpanel", w, h, body)
    small = rrect(1, 1, 101, 98, 6, "#c98f3a", 2)
    for cx in (24, 51, 78):
        small += f'<circle cx="{cx}" cy="26" r="12" fill="{INK}" fill-opacity="0.25"/>\n'
    small += rrect(30, 48, 42, 44, 4, INK, 0, extra='fill-opacity="0.3"')
    svg("mech_iconpanel_room", 103, 100, small)
    emit("# The socket panel: closed on 1, open on 2 (door 11 d opens once); icon 3, 5, 4 in d1, d2, d3.")
    emit("clip IconPanel")
    emit("class IconPanel")
    emit("frames 2")
    emit("child picture _ src=mech_iconpanel")
    for i, key in enumerate(("icon3", "icon5", "icon4")):
        emit(f"child clip d{i + 1} src=Slot_{key} x={44 + i * 112} y=20 scale=0.95")
    emit("child clip d src=Door11 x=134 y=122")
    emit()
    emit("# The same panel in the hall (at 512,238), with door 11's copy.")
    emit("clip IconPanelRoom")
    emit("class IconPanel")
    emit("frames 2")
    emit("child picture _ src=mech_iconpanel_room")
    for i, key in enumerate(("icon3", "icon5", "icon4")):
        emit(f"child clip d{i + 1} src=Slot_{key} x={14 + i * 27} y=16 scale=0.25")
    emit("child clip d src=Door11Copy x=32 y=50")
    emit()


def letter_plate():
    # The lock face of door 2: a brass plate with seven letter boxes (the input fields lie over them).
    w, h = 380, 92
    body = rrect(1.5, 1.5, w - 3, h - 3, 14, "#d9a441", 3)
    for i in range(7):
        body += rrect(14 + i * 51, 16, 44, 60, 8, "#fbf3e0", 3)
    svg("mech_letter_plate", w, h, body)
    emit("# The plain holder of door 2 in \"f9\": the play screen is two levels above the lock.")
    emit("clip LetterHolder")
    emit("child clip lockdoor src=LetterLockDoor")
    emit()


def main():
    emit("# Generated by tools/draw_mechs.py: the book, the button panel and the item-opened mechanisms.")
    emit("# Edit the script and run it again rather than this file.")
    emit()
    button_panel()
    book()
    balloon()
    green_box()
    leaf_box()
    icon_panel()
    letter_plate()
    out.write("assets/clips/mechs.clip")


main()
