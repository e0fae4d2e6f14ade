#!/usr/bin/env python3
"""Draws the game's small interface pictures into content/ui (PNG with alpha, the same bytes on every
run): `coin`, the gold coin mark beside coin figures and prices. Plain Python, no libraries."""

import math
import pathlib
import struct
import zlib

OUT = pathlib.Path(__file__).resolve().parent.parent / "content" / "ui"


def png(path, size, pixel):
    rows = bytearray()
    for y in range(size):
        rows.append(0)
        for x in range(size):
            rows.extend(pixel(x + 0.5, y + 0.5))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    head = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) + chunk(b"IDAT", zlib.compress(bytes(rows), 9))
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


if __name__ == "__main__":
    OUT.mkdir(parents=True, exist_ok=True)
    png(OUT / "coin.png", 64, coin())
    print(f"wrote {OUT / 'coin.png'}")
