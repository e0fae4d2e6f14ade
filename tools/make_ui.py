#!/usr/bin/env python3
"""Draws the game's small interface pictures into content/ui (PNG with alpha, the same bytes on every
run): `coin`, the gold coin mark beside coin figures and prices, and `portrait_NAME`, the six
characters of the character selection as torch-lit busts, and `backdrop`, the house at dusk behind the
main menu and the splash. Plain Python, no libraries.

  tools/make_ui.py           writes the pictures
  tools/make_ui.py --check   fails when a checked-in picture differs from what this draws"""

import math
import pathlib
import struct
import sys
import zlib

OUT = pathlib.Path(__file__).resolve().parent.parent / "content" / "ui"


def png_bytes(size, pixel, height=None):
    """A width `size` by `height` (square when None) RGBA picture; `pixel(x, y)` gives each pixel's bytes,
    or `pixel` is already a list of rows of bytes."""
    width, height = size, height or size
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        if isinstance(pixel, list):
            rows.extend(pixel[y])
            continue
        for x in range(width):
            rows.extend(pixel(x + 0.5, y + 0.5))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    head = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) + chunk(b"IDAT", zlib.compress(bytes(rows), 9))
            + chunk(b"IEND", b""))


def coin(size=64):
    c, r = size / 2, size / 2 - 1.5

    def pixel(x, y):
        d = math.hypot(x - c, y - c)
        alpha = max(0.0, min(1.0, r - d + 0.5))  # a soft edge one pixel wide
        if d > r * 0.78:
            base = (196, 140, 30)  # the rim
        else:
            # The face, lit from the upper left, with an inner ring.
            light = 1.0 + 0.25 * ((c - x) + (c - y)) / size
            ring = abs(d - r * 0.62) < size * 0.035
            base = tuple(min(255, int(v * (0.82 if ring else light))) for v in (247, 200, 60))
        return (*base, int(255 * alpha))

    return pixel


# -- the characters ----------------------------------------------------------------------------------

# Name, shirt colour (the character's colour on the selection screen), skin, hair colour, hair style.
CHARACTERS = [
    ("milo", (0.35, 0.55, 0.85), (0.87, 0.68, 0.55), (0.25, 0.16, 0.10), "short"),
    ("ivy", (0.45, 0.75, 0.40), (0.93, 0.76, 0.64), (0.55, 0.22, 0.10), "long"),
    ("rex", (0.85, 0.50, 0.25), (0.62, 0.44, 0.32), (0.10, 0.08, 0.07), "cap"),
    ("nora", (0.75, 0.35, 0.70), (0.80, 0.60, 0.47), (0.08, 0.07, 0.08), "bob"),
    ("sam", (0.85, 0.80, 0.30), (0.45, 0.31, 0.22), (0.12, 0.09, 0.07), "hood"),
    ("tess", (0.30, 0.80, 0.80), (0.92, 0.74, 0.62), (0.85, 0.70, 0.38), "ponytail"),
]


def _ellipse(u, v, cx, cy, rx, ry):
    """Signed distance (roughly, in picture units) from (u, v) to an ellipse's edge; negative inside."""
    return (math.hypot((u - cx) / rx, (v - cy) / ry) - 1.0) * min(rx, ry)


def _box(u, v, cx, cy, hx, hy, r=0.0):
    """Signed distance to a box of half sizes (hx, hy) with corners rounded by r."""
    qx, qy = abs(u - cx) - hx + r, abs(v - cy) - hy + r
    return math.hypot(max(qx, 0.0), max(qy, 0.0)) + min(max(qx, qy), 0.0) - r


def _scale(c, k):
    return tuple(min(1.0, x * k) for x in c)


def portrait(shirt, skin, hair, style, size):
    """A bust of the character in the dark, lit from the upper left as by a torch held low beside the
    view, on a rounded card with a dark strip along the foot for the name."""
    px = 1.0 / size
    dark_shirt = _scale(shirt, 0.55)

    def layers(u, v):
        """The shapes from back to front: (signed distance, colour)."""
        out = []
        if style == "long":
            out.append((_box(u, v, 0.5, 0.52, 0.175, 0.21, 0.08), hair))
        if style == "bob":
            out.append((_box(u, v, 0.5, 0.45, 0.175, 0.12, 0.07), hair))
        if style == "ponytail":
            out.append((_ellipse(u, v, 0.67, 0.49, 0.05, 0.13), hair))
        if style == "hood":
            out.append((_ellipse(u, v, 0.5, 0.47, 0.205, 0.235), dark_shirt))
        out.append((_ellipse(u, v, 0.5, 1.06, 0.37, 0.33), shirt))                  # shoulders
        out.append((_ellipse(u, v, 0.5, 0.745, 0.085, 0.03), _scale(shirt, 0.7)))   # the collar's shade
        out.append((_box(u, v, 0.5, 0.66, 0.05, 0.07, 0.02), _scale(skin, 0.7)))     # neck, under the chin
        for side in (-1, 1) if style in ("short", "cap", "ponytail") else ():  # ears, where no hair hides them
            out.append((_ellipse(u, v, 0.5 + side * 0.142, 0.475, 0.024, 0.04), _scale(skin, 0.9)))
        out.append((_ellipse(u, v, 0.5, 0.46, 0.14, 0.172), skin))                   # the face
        if style == "hood":  # the hood's rim round the face
            rim = max(_ellipse(u, v, 0.5, 0.47, 0.17, 0.2), -_ellipse(u, v, 0.5, 0.49, 0.135, 0.17))
            out.append((max(rim, v - 0.52), shirt))
        if style in ("short", "long", "bob", "ponytail"):
            cap = max(_ellipse(u, v, 0.5, 0.385, 0.152, 0.115), v - (0.375 if style != "bob" else 0.395))
            out.append((cap, hair))
            if style == "short":  # a fringe falling to one side
                out.append((_ellipse(u, v, 0.455, 0.355, 0.09, 0.05), hair))
            if style == "ponytail":  # a band across the top
                out.append((max(_ellipse(u, v, 0.5, 0.4, 0.152, 0.115), abs(v - 0.32) - 0.012), shirt))
        if style == "cap":
            out.append((max(_ellipse(u, v, 0.5, 0.36, 0.158, 0.1), v - 0.375), shirt))
            out.append((_ellipse(u, v, 0.56, 0.378, 0.17, 0.022), dark_shirt))
        # Wide eyes glancing aside, their brows drawn up with worry.
        for side in (-1, 1):
            ex = 0.5 + side * 0.056
            out.append((_ellipse(u, v, ex, 0.468, 0.03, 0.02), (0.93, 0.92, 0.88)))
            out.append((_ellipse(u, v, ex - 0.01, 0.468, 0.013, 0.013), (0.08, 0.06, 0.05)))
            out.append((_ellipse(u, v, ex - 0.014, 0.463, 0.004, 0.004), (1.0, 1.0, 1.0)))
            tilt = (u - ex) * side * 0.35
            out.append((_box(u, v, ex, 0.43 + tilt, 0.03, 0.006, 0.005), hair if style != "hood" else (0.1, 0.08, 0.06)))
        if style == "bob":  # round glasses
            for side in (-1, 1):
                out.append((abs(_ellipse(u, v, 0.5 + side * 0.056, 0.468, 0.04, 0.035)) - 0.005, (0.15, 0.12, 0.1)))
            out.append((_box(u, v, 0.5, 0.462, 0.016, 0.004), (0.15, 0.12, 0.1)))
        out.append((_ellipse(u, v, 0.5, 0.565, 0.024, 0.009), (0.35, 0.15, 0.13)))  # a mouth held shut
        out.append((_ellipse(u, v, 0.5, 0.515, 0.012, 0.02), _scale(skin, 0.82)))    # the nose's shade
        return out

    def pixel(x, y):
        u, v = x / size, y / size
        # The card: dark, a warm glow behind the head, darker towards the edges and the foot.
        d = math.hypot(u - 0.42, v - 0.35)
        glow = max(0.0, 1.0 - d / 0.75) ** 2
        col = [0.035 + 0.2 * glow, 0.035 + 0.16 * glow, 0.045 + 0.11 * glow]
        # The torch: bright on the upper left, falling off across the figure.
        light = 0.3 + 0.9 * max(0.0, 1.0 - math.hypot(u - 0.3, v - 0.22) / 0.85)
        for dist, c in layers(u, v):
            a = min(1.0, max(0.0, 0.5 - dist / px))
            if a > 0.0:
                for i in range(3):
                    col[i] += (c[i] * light - col[i]) * a
        foot = min(1.0, max(0.0, (v - 0.8) / 0.08))
        col = [c * (1.0 - 0.6 * foot) for c in col]
        edge = _box(u, v, 0.5, 0.5, 0.5 - px, 0.5 - px, 0.05)
        if -3 * px < edge:  # a thin lighter rim, as on the game's panels
            col = [c + (0.32 - c) * 0.6 for c in col]
        alpha = min(1.0, max(0.0, 0.5 - edge / px))
        return tuple(int(round(255 * min(1.0, max(0.0, c)))) for c in col) + (int(round(255 * alpha)),)

    return pixel


# -- the house at dusk ---------------------------------------------------------------------------------

class Canvas:
    """A float RGB picture that shapes are painted on with soft edges, each within its own bounds."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[[0.0, 0.0, 0.0] for _ in range(w)] for _ in range(h)]

    def paint(self, dist, box, color, alpha=1.0):
        """Paints `color` where the signed distance `dist(x, y)` (pixels, negative inside) says, over the
        pixels of `box` (x0, y0, x1, y1)."""
        x0, y0, x1, y1 = (int(max(0, min(v, lim))) for v, lim in zip(box, (self.w, self.h, self.w, self.h)))
        for y in range(y0, y1):
            row = self.px[y]
            for x in range(x0, x1):
                a = min(1.0, max(0.0, 0.5 - dist(x + 0.5, y + 0.5))) * alpha
                if a > 0.0:
                    c = row[x]
                    for i in range(3):
                        c[i] += (color[i] - c[i]) * a

    def line(self, ax, ay, bx, by, r0, r1, color):
        """A stroke from a to b whose half width goes from r0 to r1."""
        dx, dy = bx - ax, by - ay
        ll = dx * dx + dy * dy or 1e-9

        def dist(x, y):
            t = min(1.0, max(0.0, ((x - ax) * dx + (y - ay) * dy) / ll))
            return math.hypot(x - ax - dx * t, y - ay - dy * t) - (r0 + (r1 - r0) * t)

        r = max(r0, r1) + 1
        self.paint(dist, (min(ax, bx) - r, min(ay, by) - r, max(ax, bx) + r + 1, max(ay, by) + r + 1), color)

    def rows(self):
        return [bytes(b for c in row for b in (*(int(round(255 * min(1.0, max(0.0, v)))) for v in c), 255))
                for row in self.px]


class _Seeded:
    """A small fixed-seed generator (the picture is the same on every run and every machine)."""

    def __init__(self, seed):
        self.state = seed

    def next(self):
        self.state = (self.state * 6364136223846793005 + 1442695040888963407) % (1 << 64)
        return (self.state >> 11) / float(1 << 53)


def backdrop(w=960, h=540):
    """The house on its hill at dusk: a bruised sky going dark overhead, a low moon behind thin cloud,
    the house's black outline with one window lit, bare trees and a broken fence in front."""
    cv = Canvas(w, h)
    sil = (0.012, 0.01, 0.016)
    moon = (0.79 * w, 0.2 * h, 0.045 * h * 1.3)
    for y in range(h):
        v = y / h
        k = min(1.0, v / 0.78)
        sky = [0.02 + 0.2 * k ** 2.2, 0.02 + 0.05 * k ** 2, 0.05 + 0.07 * k ** 1.5]
        for x in range(w):
            d = math.hypot(x - moon[0], y - moon[1]) / h
            halo = 0.16 * math.exp(-d * 9.0)
            cv.px[y][x] = [sky[0] + halo * 0.8, sky[1] + halo * 0.8, sky[2] + halo]
    cv.paint(lambda x, y: math.hypot(x - moon[0], y - moon[1]) - moon[2],
             (moon[0] - moon[2] - 2, moon[1] - moon[2] - 2, moon[0] + moon[2] + 2, moon[1] + moon[2] + 2),
             (0.86, 0.84, 0.74))
    # Thin cloud drifting over the moon and the sky.
    for cx, cy, rx, ry, a in ((0.76, 0.215, 0.16, 0.014, 0.75), (0.86, 0.18, 0.1, 0.01, 0.6),
                              (0.3, 0.12, 0.22, 0.016, 0.45), (0.55, 0.3, 0.25, 0.012, 0.35)):
        cx, cy, rx, ry = cx * w, cy * h, rx * w, ry * h
        cv.paint(lambda x, y, cx=cx, cy=cy, rx=rx, ry=ry: (math.hypot((x - cx) / rx, (y - cy) / ry) - 1.0) * ry * 2.5,
                 (cx - rx - 2, cy - ry * 2, cx + rx + 2, cy + ry * 2), (0.09, 0.05, 0.09), a)

    def ground(x):
        return h * (0.8 - 0.05 * math.exp(-((x / w - 0.22) / 0.2) ** 2) + 0.008 * math.sin(x / w * 17.0))

    cv.paint(lambda x, y: ground(x) - y, (0, int(0.7 * h), w, h), sil)
    # The house, on the rise at the left: a gabled block, a lower wing, a chimney, a porch roof.
    base = 0.95 * h  # down into the hill, whose outline it shares

    def box(x0, y0, x1, y1):
        return lambda x, y: max(x0 - x, x - x1, y0 - y, y - y1)

    def gable(x0, x1, eave, peak):
        mid, half = (x0 + x1) / 2, (x1 - x0) / 2
        return lambda x, y: max(y - eave, (abs(x - mid) / half) * (eave - peak) + peak - y)

    hx0, hx1, eave, peak = 0.12 * w, 0.31 * w, 0.5 * h, 0.36 * h
    for dist, bounds in ((box(hx0, eave, hx1, base), (hx0 - 2, eave - 2, hx1 + 2, base)),
                         (gable(hx0 - 8, hx1 + 8, eave + 1, peak), (hx0 - 10, peak - 2, hx1 + 10, eave + 3)),
                         (box(0.27 * w, 0.37 * h, 0.29 * w, 0.46 * h), (0.27 * w - 2, 0.37 * h - 2, 0.29 * w + 2, 0.46 * h)),
                         (box(0.04 * w, 0.6 * h, hx0 + 2, base), (0.04 * w - 2, 0.6 * h - 2, hx0 + 4, base)),
                         (gable(0.035 * w, hx0 + 6, 0.6 * h, 0.54 * h), (0.03 * w, 0.54 * h - 2, hx0 + 8, 0.6 * h + 2))):
        cv.paint(dist, bounds, sil)
    # Its windows: dark panes but one, lit low and warm, its glow spilling on the wall.
    wx, wy, ww, wh = 0.245 * w, 0.55 * h, 0.03 * w, 0.075 * h
    glow = (wx + ww / 2, wy + wh / 2)
    cv.paint(lambda x, y: (math.hypot(x - glow[0], y - glow[1]) - 0.03 * h) / (0.1 * h) * 2.0 - 0.5,
             (glow[0] - 0.2 * h, glow[1] - 0.2 * h, glow[0] + 0.2 * h, glow[1] + 0.2 * h), (0.2, 0.09, 0.03), 0.45)
    for x0, y0, lit in ((0.15, 0.55, False), (wx / w, wy / h, True), (0.2, 0.42, False), (0.07, 0.65, False)):
        x0, y0 = x0 * w, y0 * h
        cv.paint(box(x0, y0, x0 + ww, y0 + wh), (x0 - 2, y0 - 2, x0 + ww + 2, y0 + wh + 2),
                 (0.95, 0.62, 0.25) if lit else (0.045, 0.04, 0.06))
        # Glazing bars.
        cv.paint(box(x0 + ww / 2 - 1, y0, x0 + ww / 2 + 1, y0 + wh), (x0, y0, x0 + ww, y0 + wh), sil)
        cv.paint(box(x0, y0 + wh / 2 - 1, x0 + ww, y0 + wh / 2 + 1), (x0, y0, x0 + ww, y0 + wh), sil)
    # Bare trees: each branch splits in two, seeded, thinner as it goes.
    rnd = _Seeded(1977)

    def tree(x, y, angle, length, width, depth):
        ex, ey = x + math.cos(angle) * length, y - math.sin(angle) * length
        cv.line(x, y, ex, ey, width, width * 0.7, sil)
        if depth == 0:
            return
        for side in (-1, 1):
            spread = 0.35 + 0.35 * rnd.next()
            tree(ex, ey, angle + side * spread + (rnd.next() - 0.5) * 0.3, length * (0.66 + 0.15 * rnd.next()),
                 width * 0.68, depth - 1)

    for tx, height, lean in ((0.66, 0.2, 0.05), (0.93, 0.26, -0.08), (0.355, 0.1, 0.1)):
        gx = tx * w
        tree(gx, ground(gx) + 3, math.pi / 2 + lean, height * h * 0.45, 0.011 * h, 7)
    # A leaning fence along the foot of the hill, some pickets gone.
    fy = lambda x: ground(x) + 0.035 * h
    for i in range(44):
        if rnd.next() < 0.18:
            continue
        x = 0.02 * w + i * 0.022 * w
        lean = (rnd.next() - 0.5) * 6
        cv.line(x, fy(x), x + lean, fy(x) - 0.06 * h * (0.8 + 0.3 * rnd.next()), 2.2, 1.8, sil)
    cv.line(0, fy(0) - 0.035 * h, w, fy(w) - 0.03 * h, 1.6, 1.6, sil)
    # Darker towards the edges, most of all at the foot where the menu's lower buttons sit.
    for y in range(h):
        for x in range(w):
            dx, dy = x / w - 0.5, y / h - 0.45
            k = max(0.0, 1.0 - 1.1 * (dx * dx * 1.2 + dy * dy * 1.6))
            c = cv.px[y][x]
            for i in range(3):
                c[i] *= 0.45 + 0.55 * k
    return cv.rows()


def pictures():
    """Every picture this draws: file name and bytes."""
    out = {"coin.png": png_bytes(64, coin()), "backdrop.png": png_bytes(960, backdrop(), 540)}
    for name, shirt, skin, hair, style in CHARACTERS:
        out[f"portrait_{name}.png"] = png_bytes(256, portrait(shirt, skin, hair, style, 256))
    return out


if __name__ == "__main__":
    drawn = pictures()
    if "--check" in sys.argv[1:]:
        stale = [n for n, data in drawn.items() if not (OUT / n).is_file() or (OUT / n).read_bytes() != data]
        if stale:
            sys.exit("content/ui differs from tools/make_ui.py (run it): " + ", ".join(stale))
        print(f"content/ui: {len(drawn)} pictures as drawn")
        sys.exit(0)
    OUT.mkdir(parents=True, exist_ok=True)
    for n, data in drawn.items():
        (OUT / n).write_bytes(data)
        print(f"wrote {OUT / n}")
