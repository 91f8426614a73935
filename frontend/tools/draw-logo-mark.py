#!/usr/bin/env python3
"""Draws public/logo-mark.png: a rounded tile with a "T" built from three
profile tiles over a stem. Pure standard library, so it runs anywhere."""
import math
import struct
import sys
import zlib

SIZE = 256


def rounded_rect_sdf(px, py, cx, cy, hw, hh, r):
    qx = abs(px - cx) - hw + r
    qy = abs(py - cy) - hh + r
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - r


def coverage(sdf):
    return min(max(0.5 - sdf, 0.0), 1.0)


def lerp(a, b, t):
    return a + (b - a) * t


def pixel(x, y):
    px, py = x + 0.5, y + 0.5
    tile = coverage(rounded_rect_sdf(px, py, 128, 128, 120, 120, 56))
    if tile == 0.0:
        return (0, 0, 0, 0)
    # Diagonal warm gradient, lighter at the top left.
    t = (px + py) / (2 * SIZE)
    top, bottom = (232, 146, 104), (178, 78, 45)
    rgb = [lerp(top[i], bottom[i], t) for i in range(3)]
    ink = 0.0
    for cx in (70, 128, 186):
        ink = max(ink, coverage(rounded_rect_sdf(px, py, cx, 82, 24, 16, 12)))
    ink = max(ink, coverage(rounded_rect_sdf(px, py, 128, 150, 16, 52, 14)))
    white = (252, 248, 242)
    rgb = [lerp(rgb[i], white[i], ink) for i in range(3)]
    return (round(rgb[0]), round(rgb[1]), round(rgb[2]), round(255 * tile))


def png(width, height, rows):
    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(v for p in row for v in p) for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else "public/logo-mark.png"
    rows = [[pixel(x, y) for x in range(SIZE)] for y in range(SIZE)]
    with open(out, "wb") as f:
        f.write(png(SIZE, SIZE, rows))
