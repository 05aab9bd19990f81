#!/usr/bin/env python3
"""Writes data/sample, the data set of vellora-sample-server.

The output is committed; run this again only to change the sample data:

    python3 scripts/make-sample-data.py [OUTPUT_DIR]

It uses the Python standard library alone: PNG through zlib and struct, and a
small baseline JPEG encoder. Everything is deterministic, so a second run gives
the same bytes. Before writing, it checks that every description answers every
field nickname at the element of that name (the client picks values by plain
substring search) and that every compound object is read as the kind it means.
"""

import math
import os
import shutil
import struct
import sys
import zlib

OBJECT_SIZE = (120, 90)
THUMB_SIZE = (48, 36)

# ---------------------------------------------------------------------------
# Images


def make_canvas(width, height, colour):
    return [[colour] * width for _ in range(height)]


def fill_rect(img, x0, y0, x1, y1, colour):
    for y in range(max(0, y0), min(len(img), y1)):
        row = img[y]
        for x in range(max(0, x0), min(len(row), x1)):
            row[x] = colour


def fill_circle(img, cx, cy, r, colour):
    for y in range(max(0, int(cy - r)), min(len(img), int(cy + r) + 1)):
        for x in range(max(0, int(cx - r)), min(len(img[0]), int(cx + r) + 1)):
            if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                img[y][x] = colour


def fill_ellipse(img, cx, cy, rx, ry, angle, colour):
    ca, sa = math.cos(angle), math.sin(angle)
    reach = int(max(rx, ry)) + 1
    for y in range(max(0, int(cy) - reach), min(len(img), int(cy) + reach + 1)):
        for x in range(max(0, int(cx) - reach), min(len(img[0]), int(cx) + reach + 1)):
            dx, dy = x - cx, y - cy
            u = dx * ca + dy * sa
            v = -dx * sa + dy * ca
            if (u / rx) ** 2 + (v / ry) ** 2 <= 1.0:
                img[y][x] = colour


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def paint_map(seed):
    w, h = OBJECT_SIZE
    img = make_canvas(w, h, (236, 223, 190))
    sea = (168, 198, 214)
    for y in range(h):
        coast = 18 + 9 * math.sin(y / 9.0 + seed) + 4 * math.sin(y / 3.7 + seed * 2)
        for x in range(w):
            if x < coast:
                img[y][x] = sea
    for g in range(0, w, 15):
        for y in range(h):
            img[y][g] = mix(img[y][g], (150, 130, 95), 0.35)
    for g in range(0, h, 15):
        for x in range(w):
            img[g][x] = mix(img[g][x], (150, 130, 95), 0.35)
    for x in range(int(coast), w):
        y = int(h / 2 + 18 * math.sin(x / 14.0 + seed))
        fill_rect(img, x, y - 1, x + 1, y + 2, (84, 126, 178))
    fill_circle(img, 70 + 10 * math.cos(seed), 40 + 8 * math.sin(seed), 4, (176, 40, 36))
    fill_rect(img, 0, 0, w, 2, (120, 90, 60))
    fill_rect(img, 0, h - 2, w, h, (120, 90, 60))
    return img


def paint_botanical(seed):
    w, h = OBJECT_SIZE
    img = make_canvas(w, h, (246, 241, 226))
    stem = (62, 112, 58)
    fill_rect(img, 59, 30, 62, 86, stem)
    for i in range(3):
        side = -1 if i % 2 == 0 else 1
        fill_ellipse(img, 60 + side * 14, 50 + i * 12, 13, 5, side * 0.5, (88, 146, 74))
    hue = (seed * 47) % 360
    petal = hsv(hue, 0.55, 0.88)
    for k in range(6):
        a = k * math.pi / 3 + seed
        fill_ellipse(img, 60 + 11 * math.cos(a), 26 + 11 * math.sin(a), 9, 5, a, petal)
    fill_circle(img, 60, 26, 5, (230, 190, 60))
    return img


def paint_book_page(seed):
    w, h = OBJECT_SIZE
    img = make_canvas(w, h, (90, 64, 44))
    fill_rect(img, 8, 5, w - 8, h - 5, (241, 231, 204))
    fill_rect(img, 18, 14, 30, 26, hsv((seed * 83) % 360, 0.7, 0.7))
    for line in range(9):
        y = 16 + line * 7
        x = 34 if line < 2 else 18
        step = 0
        while x < w - 18:
            length = 4 + (seed * 7 + line * 3 + step * 5) % 9
            fill_rect(img, x, y, min(x + length, w - 18), y + 2, (70, 62, 56))
            x += length + 3
            step += 1
    return img


def paint_postcard(seed):
    w, h = OBJECT_SIZE
    img = make_canvas(w, h, (250, 250, 246))
    sky_top, sky_low = hsv(205 + seed * 9 % 30, 0.55, 0.85), (236, 228, 210)
    for y in range(4, 52):
        fill_rect(img, 4, y, w - 4, y + 1, mix(sky_top, sky_low, (y - 4) / 48.0))
    fill_circle(img, 88 - seed * 5 % 40, 22, 7, (246, 204, 90))
    for x in range(4, w - 4):
        ridge = int(52 - 10 * abs(math.sin(x / 17.0 + seed)))
        fill_rect(img, x, ridge, x + 1, 66, (96, 128, 92))
    fill_rect(img, 4, 66, w - 4, h - 4, (78, 122, 160))
    return img


def paint_postcard_back(seed):
    w, h = OBJECT_SIZE
    img = make_canvas(w, h, (244, 238, 222))
    fill_rect(img, 59, 8, 61, h - 8, (150, 140, 120))
    fill_rect(img, w - 26, 8, w - 8, 30, hsv((seed * 61) % 360, 0.6, 0.8))
    for line in range(4):
        fill_rect(img, 66, 40 + line * 10, w - 10, 41 + line * 10, (150, 140, 120))
    for line in range(6):
        y = 14 + line * 10
        fill_rect(img, 10, y, 52 - (line * 7 + seed) % 14, y + 2, (40, 60, 120))
    return img


def paint_globe_face(seed):
    w, h = OBJECT_SIZE
    img = make_canvas(w, h, (30, 30, 46))
    fill_circle(img, 60, 45, 38, (58, 104, 168))
    for k in range(4):
        a = seed * 1.7 + k * 1.9
        fill_ellipse(img, 60 + 20 * math.cos(a), 45 + 18 * math.sin(a), 11, 6, a, (112, 150, 84))
    return img


def hsv(hue, s, v):
    h = (hue % 360) / 60.0
    i = int(h)
    f = h - i
    p, q, t = v * (1 - s), v * (1 - s * f), v * (1 - s * (1 - f))
    r, g, b = [(v, t, p), (q, v, p), (p, v, t), (p, q, v), (t, p, v), (v, p, q)][i % 6]
    return (int(r * 255), int(g * 255), int(b * 255))


def downscale(img, size):
    tw, th = size
    sh, sw = len(img), len(img[0])
    out = []
    for ty in range(th):
        y0, y1 = ty * sh // th, max(ty * sh // th + 1, (ty + 1) * sh // th)
        row = []
        for tx in range(tw):
            x0, x1 = tx * sw // tw, max(tx * sw // tw + 1, (tx + 1) * sw // tw)
            acc = [0, 0, 0]
            n = 0
            for y in range(y0, y1):
                for x in range(x0, x1):
                    for c in range(3):
                        acc[c] += img[y][x][c]
                    n += 1
            row.append(tuple((a + n // 2) // n for a in acc))
        out.append(row)
    return out


# --- PNG ---------------------------------------------------------------------


def png_bytes(img):
    height, width = len(img), len(img[0])
    raw = bytearray()
    previous = bytes(width * 3)
    for row in img:
        line = bytes(c for px in row for c in px)
        candidates = [
            bytes([0]) + line,
            bytes([1]) + bytes((line[i] - (line[i - 3] if i >= 3 else 0)) & 0xFF for i in range(len(line))),
            bytes([2]) + bytes((line[i] - previous[i]) & 0xFF for i in range(len(line))),
        ]
        raw += min(candidates, key=lambda c: sum(b if b < 128 else 256 - b for b in c[1:]))
        previous = line

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


# --- JPEG (baseline, YCbCr 4:4:4, standard tables) ----------------------------

ZIGZAG = [
    0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5,
    12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6, 7, 14, 21, 28,
    35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
    58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
]

LUMA_Q = [
    16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55,
    14, 13, 16, 24, 40, 57, 69, 56, 14, 17, 22, 29, 51, 87, 80, 62,
    18, 22, 37, 56, 68, 109, 103, 77, 24, 35, 55, 64, 81, 104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99,
]
CHROMA_Q = [
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
    24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
] + [99] * 32

DC_LUMA = ([0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0], list(range(12)))
DC_CHROMA = ([0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0], list(range(12)))
AC_LUMA = ([0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7D], [
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07,
    0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xA1, 0x08, 0x23, 0x42, 0xB1, 0xC1, 0x15, 0x52, 0xD1, 0xF0,
    0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0A, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x25, 0x26, 0x27, 0x28,
    0x29, 0x2A, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49,
    0x4A, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69,
    0x6A, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89,
    0x8A, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7,
    0xA8, 0xA9, 0xAA, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xC2, 0xC3, 0xC4, 0xC5,
    0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xE1, 0xE2,
    0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8,
    0xF9, 0xFA])
AC_CHROMA = ([0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77], [
    0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71,
    0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xA1, 0xB1, 0xC1, 0x09, 0x23, 0x33, 0x52, 0xF0,
    0x15, 0x62, 0x72, 0xD1, 0x0A, 0x16, 0x24, 0x34, 0xE1, 0x25, 0xF1, 0x17, 0x18, 0x19, 0x1A, 0x26,
    0x27, 0x28, 0x29, 0x2A, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48,
    0x49, 0x4A, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68,
    0x69, 0x6A, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87,
    0x88, 0x89, 0x8A, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0xA2, 0xA3, 0xA4, 0xA5,
    0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xC2, 0xC3,
    0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA,
    0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8,
    0xF9, 0xFA])

for table in (DC_LUMA, DC_CHROMA, AC_LUMA, AC_CHROMA):
    assert sum(table[0]) == len(table[1])


def huffman_codes(table):
    bits, values = table
    codes = {}
    code = 0
    k = 0
    for length in range(1, 17):
        for _ in range(bits[length - 1]):
            codes[values[k]] = (code, length)
            code += 1
            k += 1
        code <<= 1
    return codes


def scaled_quant(table, quality):
    scale = 5000 // quality if quality < 50 else 200 - 2 * quality
    return [min(255, max(1, (q * scale + 50) // 100)) for q in table]


class BitWriter:
    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.count = 0

    def write(self, value, length):
        for i in range(length - 1, -1, -1):
            self.acc = (self.acc << 1) | ((value >> i) & 1)
            self.count += 1
            if self.count == 8:
                self.out.append(self.acc)
                if self.acc == 0xFF:
                    self.out.append(0)  # byte stuffing
                self.acc = 0
                self.count = 0

    def flush(self):
        while self.count:
            self.write(1, 1)


COSINES = [[math.cos((2 * x + 1) * u * math.pi / 16) for x in range(8)] for u in range(8)]


def fdct(block):
    out = [0.0] * 64
    for v in range(8):
        for u in range(8):
            s = 0.0
            for y in range(8):
                row = block[y * 8:(y + 1) * 8]
                cy = COSINES[v][y]
                for x in range(8):
                    s += row[x] * COSINES[u][x] * cy
            cu = 1 / math.sqrt(2) if u == 0 else 1.0
            cv = 1 / math.sqrt(2) if v == 0 else 1.0
            out[v * 8 + u] = 0.25 * cu * cv * s
    return out


def magnitude(value):
    size = abs(value).bit_length()
    bits = value if value >= 0 else value + (1 << size) - 1
    return size, bits


def jpeg_bytes(img, quality=85):
    height, width = len(img), len(img[0])
    quants = [scaled_quant(LUMA_Q, quality), scaled_quant(CHROMA_Q, quality)]
    dc_codes = [huffman_codes(DC_LUMA), huffman_codes(DC_CHROMA)]
    ac_codes = [huffman_codes(AC_LUMA), huffman_codes(AC_CHROMA)]

    def ycc(px):
        r, g, b = px
        return (0.299 * r + 0.587 * g + 0.114 * b,
                -0.168736 * r - 0.331264 * g + 0.5 * b + 128,
                0.5 * r - 0.418688 * g - 0.081312 * b + 128)

    planes = [[[0.0] * width for _ in range(height)] for _ in range(3)]
    for y in range(height):
        for x in range(width):
            for c, value in enumerate(ycc(img[y][x])):
                planes[c][y][x] = value

    writer = BitWriter()
    previous_dc = [0, 0, 0]
    for by in range(0, height, 8):
        for bx in range(0, width, 8):
            for c in range(3):
                table = 0 if c == 0 else 1
                block = [planes[c][min(by + j // 8, height - 1)][min(bx + j % 8, width - 1)] - 128
                         for j in range(64)]
                coefficients = fdct(block)
                q = quants[table]
                zz = [int(round(coefficients[ZIGZAG[k]] / q[ZIGZAG[k]])) for k in range(64)]
                diff = zz[0] - previous_dc[c]
                previous_dc[c] = zz[0]
                size, bits = magnitude(diff)
                writer.write(*dc_codes[table][size])
                if size:
                    writer.write(bits, size)
                run = 0
                for k in range(1, 64):
                    if zz[k] == 0:
                        run += 1
                        continue
                    while run > 15:
                        writer.write(*ac_codes[table][0xF0])
                        run -= 16
                    size, bits = magnitude(zz[k])
                    writer.write(*ac_codes[table][(run << 4) | size])
                    writer.write(bits, size)
                    run = 0
                if run:
                    writer.write(*ac_codes[table][0x00])
    writer.flush()

    def segment(marker, payload):
        return struct.pack(">BBH", 0xFF, marker, len(payload) + 2) + payload

    out = bytearray(b"\xFF\xD8")
    out += segment(0xE0, b"JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00")
    for index, table in enumerate(quants):
        out += segment(0xDB, bytes([index]) + bytes(table[ZIGZAG[k]] for k in range(64)))
    out += segment(0xC0, struct.pack(">BHHB", 8, height, width, 3)
                   + bytes([1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1]))
    for klass, index, table in ((0, 0, DC_LUMA), (1, 0, AC_LUMA), (0, 1, DC_CHROMA), (1, 1, AC_CHROMA)):
        out += segment(0xC4, bytes([(klass << 4) | index]) + bytes(table[0]) + bytes(table[1]))
    out += segment(0xDA, bytes([3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0]))
    out += writer.out
    out += b"\xFF\xD9"
    return bytes(out)


def image_bytes(img, path):
    return jpeg_bytes(img) if path.endswith(".jpg") else png_bytes(img)


# ---------------------------------------------------------------------------
# The collections

COLLECTIONS = {
    "/maps": {
        "name": "Historic Maps",
        "painter": paint_map,
        "crlf": False,
        "config": [
            "# Field configuration of the Historic Maps collection.",
            "# name:nickname:type:size:column:order:search:hide:sort[:label]",
            "",
            "Title:title:TEXT:200:1:1:SEARCH:SHOW:1",
            "Cartographer:carto:TEXT:100:2:2:SEARCH:SHOW:0",
            "Date:date:DATE:20:3:3:SEARCH:SHOW:0",
            "* Places are written as the map writes them.",
            "Place:place:TEXT:100:4:4:SEARCH:SHOW:0",
            "Scale:scale:TEXT:40:5:5:NOSEARCH:SHOW:0:Map scale",
            "Call number:callno:TEXT:40:6:6:SEARCH:HIDE:0",
            "Rights:rights:TEXT:200:7:7::SHOW:0",
        ],
    },
    "/botanical": {
        "name": "Botanical Prints",
        "painter": paint_botanical,
        "crlf": False,
        "config": [
            "# Field configuration of the Botanical Prints collection.",
            "\t(indented lines are comments too)",
            "Title:title:TEXT:200:1:1:SEARCH:SHOW:1",
            "Artist:artist:TEXT:100:2:2:SEARCH:SHOW:0",
            "Species:specie:TEXT:100:3:3:SEARCH:SHOW:0",
            "Date:date:DATE:20:4:4:SEARCH:SHOW:0",
            "Plate:plate:TEXT:20:5:5:NOSEARCH:SHOW:0:Plate number",
            "Source:source:TEXT:200:6:6:SEARCH:HIDE:0",
            "Rights:rights:TEXT:200:7:7:NOSEARCH:SHOW:0",
        ],
    },
    "/rarebooks": {
        "name": "Rare Books",
        "painter": paint_book_page,
        "crlf": True,
        "config": [
            "# Field configuration of the Rare Books collection (CR LF line ends).",
            "Title:title:TEXT:200:1:1:SEARCH:SHOW:1",
            "Author:author:TEXT:100:2:2:SEARCH:SHOW:0",
            "Published:publis:DATE:20:3:3:SEARCH:SHOW:0",
            "Place:place:TEXT:100:4:4:SEARCH:SHOW:0",
            "Language:langua:TEXT:40:5:5:NOSEARCH:SHOW:0",
            "Pages:pages:TEXT:20:6:6:NOSEARCH:SHOW:0:Extent",
            "Shelf mark:shelf:TEXT:40:7:7:SEARCH:HIDE:0",
        ],
    },
    "/postcards": {
        "name": "Picture Postcards",
        "painter": paint_postcard,
        "crlf": False,
        "config": [
            "# Field configuration of the Picture Postcards collection.",
            "",
            "#",
            "Title:title:TEXT:200:1:1:SEARCH:SHOW:1",
            "Place:place:TEXT:100:2:2:SEARCH:SHOW:0",
            "Date:date:DATE:20:3:3:SEARCH:SHOW:0",
            "Publisher:publis:TEXT:100:4:4:SEARCH:SHOW:0:Printed by",
            "Message:messag:TEXT:1000:5:5:NOSEARCH:SHOW:0",
            "Stamp:stamp:TEXT:40:6:6:SEARCH:HIDE:0",
        ],
    },
}

# Favourites in the order of the user's list (collections interleave on purpose).
# kind: None for an image, else the compound kind word; pages: (slug suffix, title, pointer).
FAVORITES = [
    {"alias": "/maps", "slug": "zurich-1850", "ext": "jpg", "ptr": "101", "meta": {
        "title": "Z\u00fcrich und Umgebung", "carto": "Johannes Wild", "date": "1850",
        "place": "Z\u00fcrich", "scale": "1:25 000", "callno": "MAP-Z-1850", "rights": "Public domain"}},
    {"alias": "/botanical", "slug": "rosa-canina", "ext": "png", "ptr": "201", "meta": {
        "title": "Rosa canina (Dog Rose)", "artist": "Pierre-Joseph Redout\u00e9",
        "specie": "Rosa canina L.", "date": "1817", "plate": "Pl. 12",
        "source": "Les Roses, vol. 1", "rights": "Public domain"}},
    {"alias": "/rarebooks", "slug": "herbal", "ext": "xml", "ptr": "301", "kind": "Monograph",
     "pages": [("1", "Title page", "311"), ("2", "Folio 2 recto", "312"), ("3", "Folio 3 verso", "313")],
     "meta": {"title": "Herbarium of \u00c6r\u00f8sk\u00f8bing", "author": "Anne M\u00f8ller",
              "publis": "1702", "place": "\u00c6r\u00f8sk\u00f8bing", "langua": "Danish; Latin",
              "pages": "3 leaves", "shelf": "RB 17:4"}},
    {"alias": "/maps", "slug": "globe", "ext": "xml", "ptr": "104", "kind": "Picture Cube",
     "pages": [("1", "North", "141"), ("2", "East", "142"), ("3", "South", "143"),
               ("4", "West", "144"), ("5", "Arctic", "145"), ("6", "Antarctic", "146")],
     "meta": {"title": "Pocket globe gores", "carto": "Nicolas Lefebvre", "date": "1745",
              "place": "Paris", "scale": "about 1:90 000 000", "callno": "MAP-G-1745",
              "rights": "Public domain"}},
    {"alias": "/postcards", "slug": "cafe-paris", "ext": "xml", "ptr": "401", "kind": "Post Card",
     "pages": [("front", "Front", "411"), ("back", "Back", "412")],
     "meta": {"title": "Caf\u00e9 de la Paix, Paris", "place": "Paris", "date": "1911",
              "publis": "\u00c9ditions L\u00e9vy", "messag": "Arrived safely.\nThe caf\u00e9 is as grand as you said.",
              "stamp": "10 c. Semeuse"}},
    {"alias": "/botanical", "slug": "digitalis", "ext": "png", "ptr": "202", "meta": {
        "title": "Digitalis purpurea (Foxglove)", "artist": "Elizabeth Blackwell",
        "specie": "Digitalis purpurea L.", "date": "1737", "plate": "Pl. 16",
        "source": "A Curious Herbal", "rights": "Public domain"}},
    {"alias": "/maps", "slug": "aeroskobing-harbour", "ext": "png", "ptr": "102", "meta": {
        "title": "\u00c6r\u00f8sk\u00f8bing Harbour Chart", "carto": "S\u00f8ren Thura", "date": "1796",
        "place": "\u00c6r\u00f8sk\u00f8bing", "scale": "1:10 000", "callno": "MAP-AE-1796",
        "rights": "Public domain"}},
    {"alias": "/rarebooks", "slug": "letters", "ext": "xml", "ptr": "302", "kind": "Document",
     "pages": [("1", "Page 1", "321"), ("2", "Page 2", "322")],
     "meta": {"title": "Letters from Malm\u00f6", "author": "Karin Lindstr\u00f6m",
              "publis": "1889", "place": "Malm\u00f6", "langua": "Swedish",
              "pages": "2 pages", "shelf": "RB 22:9"}},
    {"alias": "/postcards", "slug": "aeroskobing-street", "ext": "png", "ptr": "402", "meta": {
        "title": "Vestergade, \u00c6r\u00f8sk\u00f8bing", "place": "\u00c6r\u00f8sk\u00f8bing",
        "date": "1925", "publis": "Stenders Forlag", "messag": "", "stamp": "15 \u00f8re"}},
    {"alias": "/botanical", "slug": "edelweiss", "ext": "jpg", "ptr": "203", "meta": {
        "title": "Edelwei\u00df (Leontopodium nivale)", "artist": "Walter Hood Fitch",
        "specie": "Leontopodium nivale", "date": "1864", "plate": "Pl. 5433",
        "source": "Curtis's Botanical Magazine", "rights": "Public domain"}},
    {"alias": "/maps", "slug": "krakow-plan", "ext": "png", "ptr": "103", "meta": {
        "title": "Plan of Krak\u00f3w", "carto": "J\u00f3zef \u0141\u0119ski", "date": "1785",
        "place": "Krak\u00f3w", "scale": "1:8 000", "callno": "MAP-K-1785", "rights": "Public domain"}},
    {"alias": "/rarebooks", "slug": "book-of-hours-leaf", "ext": "jpg", "ptr": "303", "meta": {
        "title": "Leaf from a Book of Hours", "author": "Unknown illuminator",
        "publis": "about 1470", "place": "Bruges", "langua": "Latin", "pages": "1 leaf",
        "shelf": "RB 3:1"}},
    {"alias": "/postcards", "slug": "uetliberg", "ext": "jpg", "ptr": "403", "meta": {
        "title": "Greetings from the Uetliberg, Z\u00fcrich", "place": "Z\u00fcrich", "date": "1903",
        "publis": "Photoglob Z\u00fcrich", "messag": "Lovely view over the lake today!",
        "stamp": "5 Rp."}},
    {"alias": "/botanical", "slug": "nymphaea", "ext": "png", "ptr": "204", "meta": {
        "title": "Nymphaea alba (White Water Lily)", "artist": "Jacob Sturm",
        "specie": "Nymphaea alba L.", "date": "1796", "plate": "Pl. 3",
        "source": "Deutschlands Flora", "rights": "Public domain"}},
    {"alias": "/maps", "slug": "lisboa-coast", "ext": "png", "ptr": "105", "meta": {
        "title": "Coast of Portugal near Lisboa", "carto": "Jo\u00e3o Teixeira", "date": "1648",
        "place": "Lisboa", "scale": "1:200 000", "callno": "MAP-L-1648", "rights": "Public domain"}},
    {"alias": "/botanical", "slug": "citrus-limon", "ext": "png", "ptr": "205", "meta": {
        "title": "Citrus \u00d7 limon (Lemon)", "artist": "Berthe Hoola van Nooten",
        "specie": "Citrus \u00d7 limon", "date": "1863", "plate": "Pl. 21",
        "source": "Fleurs, fruits et feuillages", "rights": "Public domain"}},
]

# Compound kinds: element names of a page entry.
COMPOUND_TAGS = {
    "Post Card": ("postcardface", "postcardfacetitle", "postcardfaceurl", "postcardfacemetadata"),
    "Picture Cube": ("cubeface", "cubefacetitle", "cubefaceurl", "cubefacemetadata"),
    "Document": ("page", "pagetitle", "pagelink", "pagemetadata"),
    "Monograph": ("leaf", "leaftitle", "leafurl", "leafdesc"),
}
KIND_ORDER = ["Post Card", "Picture Cube", "Document", "Monograph"]


def nicknames(alias):
    names = []
    for line in COLLECTIONS[alias]["config"]:
        if line and line[0] not in "#*" and 42 <= ord(line[0]) <= 175:
            names.append(line.split(":")[1])
    return names


def xml_escape(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def description(alias, meta):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "<record>"]
    for nick in nicknames(alias):
        lines.append("<%s>%s</%s>" % (nick, xml_escape(meta.get(nick, "")), nick))
    lines.append("</record>")
    text = "\n".join(lines) + "\n"
    # The client takes the text after the first occurrence of each nickname.
    for nick in nicknames(alias):
        first = text.find(nick)
        assert text[first - 1] == "<" and text[first + len(nick)] == ">", (alias, nick, meta)
    return text


def page_meta(favorite, title_suffix):
    meta = dict(favorite["meta"])
    meta["title"] = "%s \u2013 %s" % (favorite["meta"]["title"], title_suffix)
    if "pages" in meta:
        meta["pages"] = "1 page"
    if "messag" in meta:
        meta["messag"] = ""
    return meta


def compound_xml(favorite):
    kind = favorite["kind"]
    entry, title_tag, url_tag, meta_tag = COMPOUND_TAGS[kind]
    alias = favorite["alias"]
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "<compoundobject>",
             "<type>%s</type>" % kind,
             "<title>%s</title>" % xml_escape(favorite["meta"]["title"]),
             "<totalpages>%d</totalpages>" % len(favorite["pages"])]
    for suffix, title, pointer in favorite["pages"]:
        lines += ["<%s>" % entry,
                  "<%s>%s</%s>" % (title_tag, xml_escape(title), title_tag),
                  "<%s>%s/image/%s-%s.%s</%s>" % (url_tag, alias, favorite["slug"], suffix, "png", url_tag),
                  "<%s>/cgi-bin/desc.exe?QELPROOT=%s&amp;QELPSHOWHIDE=yes&amp;QELPPTR=%s</%s>"
                  % (meta_tag, alias, pointer, meta_tag),
                  "</%s>" % entry]
    lines.append("</compoundobject>")
    text = "\n".join(lines) + "\n"
    found = [k for k in KIND_ORDER if k in text]
    assert found and found[0] == kind, (favorite["slug"], found)
    return text


def catalog():
    return "\n".join([
        "# Collections of the Vellora sample server.",
        "# alias<TAB>name<TAB>folder<TAB>since",
        ">Catalog",
        "/maps\tHistoric Maps\tmaps\t1998",
        "/botanical\tBotanical Prints\tbotanical\t2001",
        "* Rare books are shown by appointment only.",
        "/rarebooks\tRare Books\tbooks\t2003",
        "/postcards\tPicture Postcards\tpostcards\t2004",
    ]) + "\n"


def write(root, path, data):
    full = os.path.join(root, path.lstrip("/"))
    os.makedirs(os.path.dirname(full), exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8")
    with open(full, "wb") as f:
        f.write(data)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "data", "sample")
    if os.path.isdir(root):
        shutil.rmtree(root)

    write(root, "/catalog.txt", catalog())
    for alias, collection in COLLECTIONS.items():
        ending = "\r\n" if collection["crlf"] else "\n"
        write(root, alias + "/index/etc/config.txt", ending.join(collection["config"]) + ending)

    favorite_lines = [
        "# My Favorites of the sample user: object path, thumbnail path, record pointer.",
        "# Blank lines and lines starting with '#' are ignored.",
        "",
    ]
    for seed, favorite in enumerate(FAVORITES, start=1):
        alias, slug = favorite["alias"], favorite["slug"]
        painter = COLLECTIONS[alias]["painter"]
        object_path = "%s/%s/%s.%s" % (alias, "cpd" if favorite["ext"] == "xml" else "image",
                                       slug, favorite["ext"])
        icon_path = "%s/thumbs/%s.png" % (alias, slug)
        favorite_lines.append("%s %s %s" % (object_path, icon_path, favorite["ptr"]))
        write(root, "%s/desc/%s.xml" % (alias, favorite["ptr"]), description(alias, favorite["meta"]))

        if favorite["ext"] == "xml":
            write(root, object_path, compound_xml(favorite))
            first_page = None
            for number, (suffix, title, pointer) in enumerate(favorite["pages"], start=1):
                if favorite["kind"] == "Picture Cube":
                    page = paint_globe_face(seed * 10 + number)
                elif favorite["kind"] == "Post Card" and suffix == "back":
                    page = paint_postcard_back(seed)
                else:
                    page = painter(seed * 10 + number)
                first_page = first_page or page
                write(root, "%s/image/%s-%s.png" % (alias, slug, suffix), png_bytes(page))
                write(root, "%s/desc/%s.xml" % (alias, pointer),
                      description(alias, page_meta(favorite, title)))
            write(root, icon_path, png_bytes(downscale(first_page, THUMB_SIZE)))
        else:
            picture = painter(seed)
            write(root, object_path, image_bytes(picture, object_path))
            write(root, icon_path, png_bytes(downscale(picture, THUMB_SIZE)))

    write(root, "/favorites.txt", "\n".join(favorite_lines) + "\n")

    total = sum(os.path.getsize(os.path.join(d, f)) for d, _, files in os.walk(root) for f in files)
    print("Wrote %s (%d bytes)" % (os.path.normpath(root), total))


if __name__ == "__main__":
    main()
