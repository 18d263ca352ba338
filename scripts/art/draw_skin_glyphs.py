#!/usr/bin/env python3
"""Draws the skin's caption-button glyphs (white on transparent) at 1x and 2x.

Pure standard library, 4x4 supersampling. Run: python3 draw_skin_glyphs.py
(writes into resources/skin/ of the source tree)
"""
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources", "skin")
SIDE = 10  # logical size of a glyph


def png(path, w, h, alpha):
    raw = bytearray()
    for y in range(h):
        raw.append(0)
        for x in range(w):
            raw += bytes((255, 255, 255, alpha[y * w + x]))

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
        f.write(chunk(b"IEND", b""))


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x < x1 and y0 <= y < y1


def outline(x0, y0, x1, y1, t, top):
    inner = rect(x0 + t, y0 + top, x1 - t, y1 - t)
    outer = rect(x0, y0, x1, y1)
    return lambda x, y: outer(x, y) and not inner(x, y)


def stroke(ax, ay, bx, by, half):
    def inside(x, y):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
        px, py = ax + t * dx - x, ay + t * dy - y
        return px * px + py * py <= half * half
    return inside


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def minus(a, b):
    return lambda x, y: a(x, y) and not b(x, y)


# Shapes in logical units on a 10 x 10 grid.
GLYPHS = {
    "caption_minimise": rect(1, 7, 9, 9),
    "caption_maximise": outline(0.5, 0.5, 9.5, 9.5, 1, 2),
    "caption_restore": union(
        minus(outline(2.5, 0.5, 9.5, 7.5, 1, 2), rect(0.5, 2.5, 7.5, 9.5)),
        outline(0.5, 2.5, 7.5, 9.5, 1, 2),
    ),
    "caption_close": union(stroke(1.2, 1.2, 8.8, 8.8, 0.85), stroke(8.8, 1.2, 1.2, 8.8, 0.85)),
}


def render(shape, scale):
    n = SIDE * scale
    ss = 4
    alpha = []
    for py in range(n):
        for px in range(n):
            hits = 0
            for sy in range(ss):
                for sx in range(ss):
                    x = (px + (sx + 0.5) / ss) / scale
                    y = (py + (sy + 0.5) / ss) / scale
                    hits += shape(x, y)
            alpha.append(round(255 * hits / (ss * ss)))
    return n, alpha


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, shape in GLYPHS.items():
        for scale, suffix in ((1, ""), (2, "@2x")):
            n, alpha = render(shape, scale)
            png(os.path.join(OUT, name + suffix + ".png"), n, n, alpha)


if __name__ == "__main__":
    main()
