"""The faces of the three dial locks, shared by the doors that carry them (tools/draw_doors.py) and the
lock clips (tools/draw_locks.py): where the wheels stand on a door front, and the wheels drawn still, at
the code, for the front that swings open once the lock is solved (or at rest, for a room copy of the
lock before it is solved). The still wheels are the dial
pictures themselves, so the swinging front shows exactly what the live wheels showed.
"""
import os
import re

from artwork import INK, PIC  # noqa: F401
WHEEL_SCALE = 0.8
WHEEL_W, WHEEL_H, WHEEL_GAP = 90 * WHEEL_SCALE, 110 * WHEEL_SCALE, 16

# Each lock's wheels and the faces (dial positions, 1 = rest) that open it.
CODES = {
    "colour": [2, 3, 4],     # yellow triangle, blue square, green star
    "digit": [6, 4, 10],     # 5 3 9
    "symbol": [4, 2, 3],     # drop, moon, star
}


def wheel_positions(w, h):
    """The top-left corners of the three wheels on a front of w x h, centred a little above the middle."""
    total = 3 * WHEEL_W + 2 * WHEEL_GAP
    x0 = (w - total) / 2
    y0 = (h - WHEEL_H) / 2 - 8
    return [(x0 + i * (WHEEL_W + WHEEL_GAP), y0) for i in range(3)]


def plate(w, h, fill="#d9a441"):
    """The brass plate the wheels sit in, with its two screws and a pull bar under it."""
    (x0, y0), (x2, _) = wheel_positions(w, h)[0], wheel_positions(w, h)[2]
    px, py, pw, ph = x0 - 16, y0 - 14, x2 + WHEEL_W - x0 + 32, WHEEL_H + 28
    s = (f'<rect x="{px + 4:g}" y="{py + 5:g}" width="{pw:g}" height="{ph:g}" rx="14" fill="{INK}" fill-opacity="0.2"/>\n'
         f'<rect x="{px:g}" y="{py:g}" width="{pw:g}" height="{ph:g}" rx="14" fill="{fill}" stroke="{INK}" stroke-width="3"/>\n'
         f'<rect x="{px + 8:g}" y="{py + 6:g}" width="{pw - 16:g}" height="6" rx="3" fill="#ffffff" fill-opacity="0.3"/>\n')
    for sx in (px + 9, px + pw - 9):
        s += f'<circle cx="{sx:g}" cy="{py + ph / 2:g}" r="4" fill="#8a5a32" stroke="{INK}" stroke-width="1.5"/>\n'
    s += (f'<rect x="{w / 2 - 36:g}" y="{py + ph + 12:g}" width="72" height="16" rx="8" fill="{fill}" '
          f'stroke="{INK}" stroke-width="3"/>\n')
    return s


def _inner(name):
    with open(os.path.join(PIC, name + ".svg")) as f:
        text = f.read()
    return re.sub(r"^\s*<svg[^>]*>|</svg>\s*$", "", text.strip())


def _face(kind, position):
    if kind == "digit":
        return (f'<text x="45" y="66" font-family="Quicksand, DejaVu Sans" font-size="44" font-weight="bold" '
                f'text-anchor="middle" fill="{INK}">{position - 1}</text>\n')
    return f'<g transform="translate(21,26)">{_inner(f"dial_{kind}_{position}")}</g>\n'


def still_wheels(kind, w, h, positions=None):
    """The plate and the three wheels resting on the code (or on `positions`), as SVG to add to a front
    of w x h."""
    s = plate(w, h)
    for (x, y), position in zip(wheel_positions(w, h), positions or CODES[kind]):
        s += (f'<g transform="translate({x:g},{y:g}) scale({WHEEL_SCALE:g})">{_inner("dial_back")}'
              f'{_face(kind, position)}{_inner("dial_front")}</g>\n')
    return s
