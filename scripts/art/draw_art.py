#!/usr/bin/env python3
"""Draws the QuornelDemo application icon and the OK/Cancel button glyphs.

Pure standard library: shapes are signed distance functions, coverage comes
from the distance at each pixel centre, layers are composited with "over".
Run:  python3 draw_art.py   (writes into ./out next to this script)
"""
import math
import os
import struct
import subprocess
import sys
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "out")


# ---------------------------------------------------------------- canvas

class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(w * h)]  # premultiplied

    def fill(self, sdf, paint, soft=1.0, opacity=1.0, bbox=None):
        """Composite a shape. soft = width of the edge ramp in pixels."""
        x0, y0, x1, y1 = bbox if bbox else (0, 0, self.w, self.h)
        x0, y0 = max(0, int(x0)), max(0, int(y0))
        x1, y1 = min(self.w, int(math.ceil(x1))), min(self.h, int(math.ceil(y1)))
        const = paint if isinstance(paint, tuple) else None
        for y in range(y0, y1):
            cy = y + 0.5
            row = y * self.w
            for x in range(x0, x1):
                cx = x + 0.5
                cov = 0.5 - sdf(cx, cy) / soft
                if cov <= 0.0:
                    continue
                if cov > 1.0:
                    cov = 1.0
                r, g, b, a = const if const else paint(cx, cy)
                a *= cov * opacity
                if a <= 0.0:
                    continue
                d = self.px[row + x]
                k = 1.0 - a
                d[0] = r * a + d[0] * k
                d[1] = g * a + d[1] * k
                d[2] = b * a + d[2] * k
                d[3] = a + d[3] * k

    def rgba_bytes(self):
        out = bytearray()
        for y in range(self.h):
            out.append(0)  # PNG filter: none
            for x in range(self.w):
                r, g, b, a = self.px[y * self.w + x]
                if a > 1e-6:
                    r, g, b = r / a, g / a, b / a
                else:
                    r = g = b = 0.0
                out += bytes(max(0, min(255, int(round(v * 255)))) for v in (r, g, b, a))
        return bytes(out)

    def save_png(self, path):
        def chunk(tag, data):
            c = tag + data
            return struct.pack(">I", len(data)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)
        ihdr = struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0)  # 8-bit RGBA
        png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr)
               + chunk(b"IDAT", zlib.compress(self.rgba_bytes(), 9)) + chunk(b"IEND", b""))
        with open(path, "wb") as f:
            f.write(png)


# ---------------------------------------------------------------- shapes (signed distances, px)

def rounded_rect(x0, y0, x1, y1, r):
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    hx, hy = (x1 - x0) / 2 - r, (y1 - y0) / 2 - r

    def f(x, y):
        qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
        return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r
    return f


def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def segment(ax, ay, bx, by, w):
    dx, dy = bx - ax, by - ay
    ll = dx * dx + dy * dy

    def f(x, y):
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / ll))
        return math.hypot(x - ax - t * dx, y - ay - t * dy) - w / 2
    return f


def polyline(pts, w):
    segs = [segment(*pts[i], *pts[i + 1], w) for i in range(len(pts) - 1)]
    return lambda x, y: min(s(x, y) for s in segs)


def polygon(pts):
    n = len(pts)

    def f(x, y):
        d = float("inf")
        inside = False
        for i in range(n):
            ax, ay = pts[i]
            bx, by = pts[i - 1]
            ex, ey = bx - ax, by - ay
            wx, wy = x - ax, y - ay
            t = max(0.0, min(1.0, (wx * ex + wy * ey) / (ex * ex + ey * ey)))
            d = min(d, math.hypot(wx - ex * t, wy - ey * t))
            if (ay > y) != (by > y) and x < (bx - ax) * (y - ay) / (by - ay) + ax:
                inside = not inside
        return -d if inside else d
    return f


def arc(cx, cy, r, w, a0, a1):
    """Ring piece from angle a0 to a1 (degrees, clockwise on screen), round caps."""
    p0 = (cx + r * math.cos(math.radians(a0)), cy + r * math.sin(math.radians(a0)))
    p1 = (cx + r * math.cos(math.radians(a1)), cy + r * math.sin(math.radians(a1)))

    def f(x, y):
        a = math.degrees(math.atan2(y - cy, x - cx))
        while a < a0:
            a += 360
        if a <= a1:
            return abs(math.hypot(x - cx, y - cy) - r) - w / 2
        return min(math.hypot(x - p0[0], y - p0[1]), math.hypot(x - p1[0], y - p1[1])) - w / 2
    return f


def intersect(*fs):
    return lambda x, y: max(f(x, y) for f in fs)


def rgb(h, a=1.0):
    return (int(h[1:3], 16) / 255, int(h[3:5], 16) / 255, int(h[5:7], 16) / 255, a)


def mix(c0, c1, t):
    t = max(0.0, min(1.0, t))
    return tuple(a + (b - a) * t for a, b in zip(c0, c1))


def vgrad(y0, c0, y1, c1):
    return lambda x, y: mix(c0, c1, (y - y0) / (y1 - y0))


def stops(t, table):
    for (t0, c0), (t1, c1) in zip(table, table[1:]):
        if t <= t1:
            return mix(c0, c1, (t - t0) / (t1 - t0))
    return table[-1][1]


# ---------------------------------------------------------------- application icon

BG_TOP = rgb("#2a7fd0")      # lifted frame blue
BG_MID = rgb("#003c74")      # frame blue RGB(0,60,116)
BG_BOT = rgb("#000a6e")      # towards navy RGB(0,0,128)
FACE_T = rgb("#ffffff")
FACE_B = rgb("#d8e2ee")
INK = rgb("#0b2a5c")         # ticks, hub
NEEDLE = rgb("#ff5a1f")
NEEDLE_D = rgb("#c7350c")
SCALE = [(0.0, rgb("#1fbf6a")), (0.62, rgb("#8fd13a")), (0.78, rgb("#ffc21a")), (1.0, rgb("#f0432a"))]

A_START, A_SWEEP = 135.0, 270.0   # scale runs clockwise from lower left to lower right
A_NEEDLE = A_START + 0.72 * A_SWEEP


def polar(cx, cy, r, a):
    return cx + r * math.cos(math.radians(a)), cy + r * math.sin(math.radians(a))


def scale_paint(cx, cy):
    def p(x, y):
        a = math.degrees(math.atan2(y - cy, x - cx))
        while a < A_START:
            a += 360
        if a > A_START + A_SWEEP + (360 - A_SWEEP) / 2:   # start cap, inside the gap
            a -= 360
        return stops(max(0.0, (a - A_START) / A_SWEEP), SCALE)
    return p


def needle_shape(cx, cy, length, tail, half_w):
    tip = polar(cx, cy, length, A_NEEDLE)
    back = polar(cx, cy, -tail, A_NEEDLE)
    l = polar(cx, cy, half_w, A_NEEDLE - 90)
    r = polar(cx, cy, half_w, A_NEEDLE + 90)
    bl = (back[0] + l[0] - cx, back[1] + l[1] - cy)
    br = (back[0] + r[0] - cx, back[1] + r[1] - cy)
    return polygon([tip, r, br, bl, l])


def icon(S):
    c = Canvas(S, S)
    if S >= 32:
        m = S / 24.0                       # margin for the shadow
        rad = S * 0.21
        x0, y0, x1, y1 = round(m), round(m * 0.6), S - round(m), S - round(m * 1.4)
        # soft drop shadow
        c.fill(rounded_rect(x0, y0 + m * 0.7, x1, y1 + m * 0.7, rad), rgb("#000020", 0.45), soft=m * 1.6)
    else:
        rad = 3.0 if S == 16 else S * 0.21
        x0, y0, x1, y1 = 0, 0, S, S
    bg = rounded_rect(x0, y0, x1, y1, rad)
    h = y1 - y0
    c.fill(bg, lambda x, y: stops((y - y0) / h, [(0, BG_TOP), (0.55, BG_MID), (1, BG_BOT)]))
    # light rim along the top, darker along the bottom: gives the tile some volume
    c.fill(lambda x, y: max(bg(x, y), -(bg(x, y) + 1.0)),
           lambda x, y: mix(rgb("#ffffff", 0.35), rgb("#000030", 0.35), (y - y0) / h))

    cx, cy = (x0 + x1) / 2, y0 + h * 0.53
    if S == 16:
        draw_gauge_16(c)
        return c
    R = h * 0.375                        # dial face radius
    # gloss on the upper half of the tile
    gloss = intersect(bg, circle(cx, y0 - h * 0.55, h * 0.95))
    c.fill(gloss, vgrad(y0, rgb("#ffffff", 0.16), y0 + h * 0.4, rgb("#ffffff", 0.02)))

    # bezel and face
    c.fill(circle(cx, cy + S * 0.02, R + S * 0.055), rgb("#000028", 0.35), soft=max(1.0, S * 0.04))
    bez = S * 0.045
    c.fill(circle(cx, cy, R + bez), vgrad(cy - R, rgb("#e9f1fa"), cy + R, rgb("#7d9bc0")))
    c.fill(circle(cx, cy, R), vgrad(cy - R, FACE_T, cy + R, FACE_B))

    # coloured scale band
    bw = max(1.4, R * 0.16)
    rb = R - bw / 2 - max(0.6, R * 0.07)
    c.fill(arc(cx, cy, rb, bw, A_START, A_START + A_SWEEP), scale_paint(cx, cy))

    # ticks
    n = 10 if S >= 48 else 6
    for i in range(n + 1):
        a = A_START + A_SWEEP * i / n
        major = (i % 2 == 0) if n == 10 else True
        r_out = rb - bw / 2 - max(0.5, R * 0.06)
        r_in = r_out - (R * 0.2 if major else R * 0.12)
        tw = max(1.0, R * (0.085 if major else 0.055))
        p, q = polar(cx, cy, r_out - tw / 2, a), polar(cx, cy, r_in + tw / 2, a)
        c.fill(segment(*p, *q, tw), INK)

    # digital read-out window under the hub, on the larger sizes
    if S >= 48:
        wd, ht = R * 0.62, R * 0.26
        ry = cy + R * 0.58
        c.fill(rounded_rect(cx - wd / 2, ry - ht / 2, cx + wd / 2, ry + ht / 2, ht * 0.3), INK)
        seg = ht * 0.22
        for k in range(3):
            sx = cx - wd / 2 + wd * (0.22 + 0.28 * k)
            c.fill(segment(sx - seg * 0.8, ry, sx + seg * 0.8, ry, seg * 1.1), rgb("#49e3a0"))

    # needle with a small shadow, then the hub
    L = rb + bw * 0.1
    nw = max(0.9, R * 0.11)
    off = max(0.5, S * 0.012)
    if S > 32:
        c.fill(lambda x, y: needle_shape(cx + off, cy + off, L, R * 0.2, nw)(x, y) - 0.3,
               rgb("#001040", 0.35), soft=1.3)
        ns = needle_shape(cx, cy, L, R * 0.2, nw)
    else:   # a tapered needle turns to mush at 32 px: use a straight bar
        ns = segment(*polar(cx, cy, -R * 0.15, A_NEEDLE), *polar(cx, cy, L - 1.0, A_NEEDLE), 2.0)
    tip_a = math.radians(A_NEEDLE)
    ux, uy = math.cos(tip_a), math.sin(tip_a)
    c.fill(ns, lambda x, y: mix(NEEDLE, NEEDLE_D,
                                0.5 + 2.0 * ((x - cx) * -uy + (y - cy) * ux) / (nw * 4)))
    hr = max(2.3, R * 0.17)
    c.fill(circle(cx, cy, hr), vgrad(cy - hr, rgb("#3d5f94"), cy + hr, INK))
    c.fill(circle(cx - hr * 0.3, cy - hr * 0.3, hr * 0.35), rgb("#ffffff", 0.45))
    return c


def draw_gauge_16(c):
    """16 px: pixel-set dial (hard edges read crisper than anti-aliasing at this size)."""
    cx = cy = 8.0
    band = [(0.0, rgb("#1fbf6a")), (0.55, rgb("#8fd13a")), (0.75, rgb("#ffc21a")), (1.0, rgb("#f0432a"))]
    paint = {}
    for y in range(16):
        for x in range(16):
            dx, dy = x + 0.5 - cx, y + 0.5 - cy
            d = math.hypot(dx, dy)
            a = math.degrees(math.atan2(dy, dx))
            while a < A_START - 20:
                a += 360
            t = (a - A_START) / A_SWEEP
            if d < 6.2:
                col = rgb("#ffffff")
                if d > 4.0 and -0.05 <= t <= 1.05:
                    col = stops(max(0.0, min(1.0, t)), band)
                paint[x, y] = col
            elif d < 7.3:
                paint[x, y] = rgb("#b3c8e4")
    for x, y in [(7, 7), (8, 7), (7, 8), (8, 8), (9, 6), (10, 5), (11, 4)]:
        paint[x, y] = INK
    for x, y in [(9, 7), (10, 6), (9, 5), (10, 4)]:
        paint[x, y] = mix(paint[x, y], INK, 0.35)
    for (x, y), col in paint.items():
        c.fill(lambda px, py: -1.0, col, bbox=(x, y, x + 1, y + 1))


# ---------------------------------------------------------------- button glyphs

def glyph_pair(draw, k=1):
    """Normal and disabled picture side by side, 16 px square each at scale 1, 16k at scale k."""
    side = 16 * k
    c = Canvas(2 * side, side)
    draw(c, k)
    # right half: desaturated, lighter copy of the left half
    for y in range(side):
        for x in range(side):
            r, g, b, a = c.px[y * 2 * side + x]
            if a <= 0:
                continue
            lum = (0.299 * r + 0.587 * g + 0.114 * b) / a
            grey = 0.42 + 0.45 * lum
            a2 = a * 0.85
            c.px[y * 2 * side + x + side] = [grey * a2, grey * a2, grey * a2, a2]
    return c


def draw_tick(c, k=1):
    pts = [(3.2 * k, 8.6 * k), (6.5 * k, 11.9 * k), (12.9 * k, 4.4 * k)]
    c.fill(polyline(pts, 3.9 * k), rgb("#1d6b1f"))                     # outline
    c.fill(polyline(pts, 2.5 * k), vgrad(4 * k, rgb("#7ee05a"), 12.5 * k, rgb("#2f9e2a")))


def draw_cross(c, k=1):
    a, b = 4.2 * k, 11.8 * k
    both = lambda w: lambda x, y: min(segment(a, a, b, b, w)(x, y), segment(b, a, a, b, w)(x, y))
    c.fill(both(3.9 * k), rgb("#8e1a14"))
    c.fill(both(2.5 * k), vgrad(4 * k, rgb("#ff7a68"), 12 * k, rgb("#d42a1e")))


# ---------------------------------------------------------------- main

def main():
    os.makedirs(OUT, exist_ok=True)
    sizes = [72, 64, 48, 32, 16]
    pngs = []
    for s in sizes:
        p = os.path.join(OUT, "app_%d.png" % s)
        icon(s).save_png(p)
        pngs.append(p)
    # Larger ones for the window icon on screens scaled 2x (the .ico keeps its five sizes).
    for s in [96, 128, 144]:
        icon(s).save_png(os.path.join(OUT, "app_%d.png" % s))
    for k, suffix in [(1, ""), (2, "@2x")]:
        glyph_pair(draw_tick, k).save_png(os.path.join(OUT, "ok%s.png" % suffix))
        glyph_pair(draw_cross, k).save_png(os.path.join(OUT, "cancel%s.png" % suffix))
    ico = os.path.join(OUT, "QuornelDemo.ico")
    subprocess.run(["convert"] + pngs + ["-define", "icon:format=bmp", ico], check=True)
    print("wrote", OUT)


if __name__ == "__main__":
    sys.exit(main())
