#!/usr/bin/python3
"""Draws the toolbar icon of Import from Vellora… as a PNG file:

    draw-icon.py SIZE FILE

A slide with a landscape on it and an arrow bringing it in: shapes given on
a 16-unit square, drawn at SIZE pixels with 4 × 4 samples a pixel, so their
edges are smooth at any size."""

import struct
import sys
import zlib

SAMPLES = 4
SLIDE = (0xff, 0xff, 0xff)
FRAME = (0x2a, 0x5d, 0x9f)
SKY = (0xdc, 0xe9, 0xf7)
HILL = (0x3f, 0x8f, 0x4a)
SUN = (0xf2, 0xb1, 0x1c)
ARROW = (0xc8, 0x3a, 0x2a)


def inside_box(x, y, left, top, right, bottom):
    return left <= x < right and top <= y < bottom


def inside_triangle(x, y, a, b, c):
    def side(p, q):
        return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0])
    d1, d2, d3 = side(a, b), side(b, c), side(c, a)
    return (d1 >= 0 and d2 >= 0 and d3 >= 0) or (d1 <= 0 and d2 <= 0 and d3 <= 0)


def colour_at(x, y):
    """The colour at a point of the 16-unit square; None where it is clear."""
    if inside_triangle(x, y, (10.2, 2.0), (15.8, 2.0), (13.0, 5.2)) or inside_box(x, y, 12.1, 0.0, 13.9, 2.2):
        return ARROW
    if not inside_box(x, y, 0.5, 3.0, 15.5, 14.5):
        return None
    if not inside_box(x, y, 1.5, 4.0, 14.5, 13.5):
        return FRAME
    if (x - 5.0) ** 2 + (y - 6.8) ** 2 <= 1.6 ** 2:
        return SUN
    if inside_triangle(x, y, (2.0, 13.5), (8.5, 7.0), (14.5, 13.5)):
        return HILL
    return SKY if y < 10 else SLIDE


def pixels(size):
    rows = []
    for row in range(size):
        line = bytearray()
        for column in range(size):
            totals, covered = [0, 0, 0], 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = (column + (sx + 0.5) / SAMPLES) * 16 / size
                    y = (row + (sy + 0.5) / SAMPLES) * 16 / size
                    colour = colour_at(x, y)
                    if colour is not None:
                        covered += 1
                        totals = [t + c for t, c in zip(totals, colour)]
            if covered:
                line += bytes(t // covered for t in totals) + bytes([255 * covered // SAMPLES ** 2])
            else:
                line += bytes(4)
        rows.append(bytes(line))
    return rows


def png(size):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\0" + row for row in pixels(size))  # filter type 0 on every row
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main(arguments):
    if len(arguments) != 2:
        print("usage: draw-icon.py SIZE FILE", file=sys.stderr)
        return 2
    with open(arguments[1], "wb") as stream:
        stream.write(png(int(arguments[0])))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
