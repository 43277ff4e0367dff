#!/usr/bin/env python3
"""Moves `opacity` on single shapes to their fill and stroke opacities, in place.

librsvg draws an element with `opacity` through an off-screen layer the size of the whole picture, so a
close-up with a hundred translucent squares allocates and composites a hundred screens. For a shape
painted with a fill or a stroke alone the two forms look the same, and so they do for an unstroked
group around one shape (a drop shadow); shapes with both, other groups and anything with children
are left as they are.

    python3 tools/svg_opacity.py assets/pictures/*.svg
"""
import re
import sys

SHAPE = re.compile(r'<(rect|circle|ellipse|path|polygon|polyline|line)\b([^>]*?)\s*/>')
OPACITY = re.compile(r'\sopacity="([^"]*)"')
# A group of one shape, on one line, as the views draw their drop shadows.
LONE = re.compile(r'<g\b([^>]*)>\s*<(rect|circle|ellipse|path|polygon|polyline)\b([^>]*?)\s*/>\s*</g>')


def attr(attrs, name):
    m = re.search(r'\s%s="([^"]*)"' % re.escape(name), attrs)
    return m.group(1) if m else None


def painted(attrs, name, default):
    value = attr(attrs, name)
    if value is None:
        value = default
    return value not in ("none", "transparent")


def fold(m):
    tag, attrs = m.group(1), m.group(2)
    found = OPACITY.search(attrs)
    if not found:
        return m.group(0)
    # Inherited paint is unknown here: a shape without its own stroke is taken as unstroked only when
    # it names its fill; lines are stroked by nature.
    fills = tag != "line" and painted(attrs, "fill", "black")
    strokes = painted(attrs, "stroke", "none")
    if fills and strokes:
        return m.group(0)
    if attr(attrs, "stroke") is None and attr(attrs, "fill") is None:
        return m.group(0)
    level = float(found.group(1))
    attrs = attrs[:found.start()] + attrs[found.end():]
    key = "fill-opacity" if fills else "stroke-opacity"
    old = re.search(r'\s%s="([^"]*)"' % key, attrs)
    if old:
        attrs = attrs[:old.start()] + ' %s="%g"' % (key, float(old.group(1)) * level) + attrs[old.end():]
    else:
        attrs += ' %s="%g"' % (key, level)
    return "<%s%s/>" % (tag, attrs)


def fold_group(m):
    group, tag, attrs = m.group(1), m.group(2), m.group(3)
    found = OPACITY.search(group)
    if not found or attr(group, "stroke") != "none" or attr(attrs, "stroke") not in (None, "none"):
        return m.group(0)
    if "opacity" in attrs:
        return m.group(0)
    group = group[:found.start()] + group[found.end():]
    return '<g%s><%s%s fill-opacity="%g"/></g>' % (group, tag, attrs, float(found.group(1)))


def main(paths):
    for path in paths:
        with open(path, encoding="utf-8") as f:
            text = f.read()
        folded = LONE.sub(fold_group, SHAPE.sub(fold, text))
        if folded != text:
            with open(path, "w", encoding="utf-8") as f:
                f.write(folded)


if __name__ == "__main__":
    main(sys.argv[1:])
