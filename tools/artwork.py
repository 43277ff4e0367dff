"""What the artwork generators share: the house's ink, where pictures go, an SVG writer, the rounded
rectangle every object is built from, and a timeline writer for the .clip files they make.
"""
import os
import re

PIC = "assets/pictures"
INK = "#2b2320"


def svg(name, w, h, body):
    with open(os.path.join(PIC, name + ".svg"), "w") as f:
        f.write(f'<svg xmlns="http://www.w3.org/2000/svg" width="{w:g}" height="{h:g}" '
                f'viewBox="0 0 {w:g} {h:g}">\n{body}</svg>\n')


def rrect(x, y, w, h, r, fill, line=3, stroke=INK, extra=""):
    s = f'<rect x="{x:g}" y="{y:g}" width="{w:g}" height="{h:g}" rx="{r:g}" fill="{fill}"'
    if line:
        s += f' stroke="{stroke}" stroke-width="{line:g}"'
    return s + f' {extra}/>\n'


class Timelines:
    """The lines of a generated .clip file."""

    def __init__(self):
        self.lines = []

    def emit(self, line=""):
        self.lines.append(line)

    def write(self, path, merge_keys=True):
        lines = merge_first_keys(self.lines) if merge_keys else self.lines
        with open(path, "w") as f:
            f.write("\n".join(lines).rstrip() + "\n")


def merge_first_keys(lines):
    """A key at a child's first frame belongs on the child's own line (the format's first keyframe)."""
    result = []
    for line in lines:
        m = re.match(r"  key (\d+) (.*)$", line)
        if m and result and result[-1].startswith("child "):
            span = re.search(r" frames=(\d+)", result[-1])
            first = int(span.group(1)) if span else 1
            if int(m.group(1)) == first:
                words = result[-1].split(" ")
                for prop in m.group(2).split(" "):
                    key = prop.split("=")[0]
                    words = [w for w in words if w.split("=")[0] != key]
                    words.append(prop)
                result[-1] = " ".join(words)
                continue
        result.append(line)
    return result
