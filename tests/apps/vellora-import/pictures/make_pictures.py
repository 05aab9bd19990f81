#!/usr/bin/python3
"""Writes the pictures that tst_slide_picture and tst_slide_picture_step read, one of every format and
kind a collection holds, into a folder:

    make_pictures.py FOLDER

Run by Debian's python3 with Pillow (python3-pil). Every picture but the
broken ones shows the same four quadrants, red, green, blue and white from
the top left in reading order, so that a test can check each corner of what
was made of it: the photographs vary each pixel a little (a photograph has
thousands of colours), the drawings are flat. Deterministic: a second run
writes the same pixels.
"""

import hashlib
import os
import struct
import sys
import zlib

from PIL import Image, ImageChops

WIDTH, HEIGHT = 1200, 900
QUADRANTS = ((255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255))
CMYK_QUADRANTS = ((0, 255, 255, 0), (255, 0, 255, 0), (255, 255, 0, 0), (0, 0, 0, 255))  # red, green, blue, black
EXIF_ORIENTATION = 0x0112
ROTATED_CLOCKWISE = 6  # shown turned a quarter to the right
TIFF_ORIENTATION = 274


def noise(width, height, seed, mask):
    """Repeatable noise, each channel's own: every value of 0 … mask."""
    data = hashlib.shake_128(f"{seed}:{width}x{height}".encode()).digest(width * height * 3)
    return Image.frombytes("RGB", (width, height), data).point(lambda value: value & mask)


def photograph(width=WIDTH, height=HEIGHT, mode="RGB", seed=0):
    """The quadrants with every channel of every pixel varied by -7 … +7, as
    a photograph varies: hundreds of colours in each quadrant. Another seed
    varies them otherwise."""
    varied = ImageChops.subtract(ImageChops.add(drawing(width, height), noise(width, height, 2 * seed + 1, 7)),
                                 noise(width, height, 2 * seed + 2, 7))
    return varied.convert(mode) if mode != "RGB" else varied


def drawing(width=WIDTH, height=HEIGHT):
    picture = Image.new("RGB", (width, height))
    for n, colour in enumerate(QUADRANTS):
        x, y = (n % 2) * (width // 2), (n // 2) * (height // 2)
        picture.paste(colour, (x, y, x + width // 2 + width % 2, y + height // 2 + height % 2))
    return picture


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def png_16_bit(path, with_alpha):
    """A photograph in 16 bits a channel (Pillow writes such PNG files only
    in grey); with alpha, its right half is clear."""
    source = photograph()
    if with_alpha:
        alpha = Image.new("L", (WIDTH, HEIGHT), 255)
        alpha.paste(0, (WIDTH // 2, 0, WIDTH, HEIGHT))
        source.putalpha(alpha)
    eight = source.tobytes()
    sixteen = bytearray(len(eight) * 2)  # v becomes v * 257, big-endian: the byte twice
    sixteen[0::2] = eight
    sixteen[1::2] = eight
    stride = len(sixteen) // HEIGHT
    rows = b"".join(b"\0" + bytes(sixteen[y * stride:(y + 1) * stride]) for y in range(HEIGHT))
    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 16, 6 if with_alpha else 2, 0, 0, 0)
    with open(path, "wb") as stream:
        stream.write(b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header)
                     + png_chunk(b"IDAT", zlib.compress(rows, 6)) + png_chunk(b"IEND", b""))


def png_claiming(path, width, height):
    """A PNG of a few bytes whose header claims width × height pixels."""
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    with open(path, "wb") as stream:
        stream.write(b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header)
                     + png_chunk(b"IDAT", zlib.compress(b"\0" * 64)) + png_chunk(b"IEND", b""))


def grey_tiff(path, pages, other_tags=None):
    """A TIFF of 8-bit grey pages, each (width, height, pixels): Pillow
    takes time in the square of the pages to write many. `other_tags` (tag:
    (kind, value)) put other values in every page's directory."""
    def entries(width, height, data_at, length):
        values = {256: (4, width), 257: (4, height), 258: (3, 8), 259: (3, 1), 262: (3, 1), 273: (4, data_at),
                  277: (3, 1), 278: (4, height), 279: (4, length)}
        values.update(other_tags or {})
        return [(tag, kind, value) for tag, (kind, value) in sorted(values.items())]

    out = bytearray(b"II*\0\0\0\0\0")
    previous_link = 4  # where the offset of the next directory goes
    for width, height, pixels in pages:
        data_at = len(out)
        out += pixels
        if len(out) % 2:
            out += b"\0"
        struct.pack_into("<I", out, previous_link, len(out))
        tags = entries(width, height, data_at, len(pixels))
        out += struct.pack("<H", len(tags))
        for tag, kind, value in tags:
            out += struct.pack("<HHII", tag, kind, 1, value) if kind == 4 else \
                struct.pack("<HHIHH", tag, kind, 1, value, 0)
        previous_link = len(out)
        out += b"\0\0\0\0"
    with open(path, "wb") as stream:
        stream.write(out)


def tiff_claiming(path, width, height):
    """A TIFF of a few bytes whose one strip claims width × height pixels."""
    grey_tiff(path, [(width, height, b"\0" * 16)])


def cmyk_jpeg(path):
    picture = Image.new("CMYK", (WIDTH, HEIGHT))
    for n, ink in enumerate(CMYK_QUADRANTS):
        x, y = (n % 2) * (WIDTH // 2), (n // 2) * (HEIGHT // 2)
        picture.paste(ink, (x, y, x + WIDTH // 2, y + HEIGHT // 2))
    picture.save(path, "JPEG", quality=95)


def rotated_jpeg(path):
    """Stored turned a quarter to the left, with EXIF saying to turn it
    right: shown, it is the upright photograph turned… upright."""
    stored = photograph().transpose(Image.Transpose.ROTATE_90)
    exif = Image.Exif()
    exif[EXIF_ORIENTATION] = ROTATED_CLOCKWISE
    stored.save(path, "JPEG", quality=92, exif=exif.tobytes())


def animated_gif(path):
    first = drawing().convert("P", palette=Image.Palette.ADAPTIVE, colors=4)
    second = Image.new("RGB", (WIDTH, HEIGHT), (0, 0, 0)).convert("P")
    first.save(path, "GIF", save_all=True, append_images=[second], duration=100, loop=0)


def many_pages_tiff(path, pages):
    """The grey photograph, then pages - 1 pages of a pixel each."""
    first = photograph(mode="L")
    grey_tiff(path, [(WIDTH, HEIGHT, first.tobytes())] + [(1, 1, b"\x80")] * (pages - 1))


def main(folder):
    os.makedirs(folder, exist_ok=True)
    out = lambda name: os.path.join(folder, name)  # noqa: E731
    photo = photograph()
    photo.save(out("photo.jpg"), "JPEG", quality=92)
    photo.save(out("photo.png"), "PNG")
    photo.save(out("photo.bmp"), "BMP")
    photo.save(out("photo.webp"), "WEBP", quality=92)
    photo.save(out("photo-none.tif"), "TIFF", compression="raw")
    photo.save(out("photo-lzw.tif"), "TIFF", compression="tiff_lzw")
    photo.save(out("photo-deflate.tif"), "TIFF", compression="tiff_adobe_deflate")
    photo.save(out("photo-jpeg.tif"), "TIFF", compression="jpeg", quality=92)
    photo.save(out("photo.jp2"), "JPEG2000", irreversible=True, quality_mode="rates", quality_layers=[20])
    photo.save(out("photo.j2k"), "JPEG2000", irreversible=True, quality_mode="rates", quality_layers=[20])
    # A JPEG 2000 of a single resolution level: nothing below it to decode.
    photo.save(out("one-level.jp2"), "JPEG2000", num_resolutions=1)
    png_16_bit(out("photo-16bit.png"), with_alpha=False)
    png_16_bit(out("photo-16bit-alpha.png"), with_alpha=True)
    transparent = photograph(mode="RGBA")
    alpha = Image.new("L", (WIDTH, HEIGHT), 255)
    alpha.paste(0, (WIDTH // 2, 0, WIDTH, HEIGHT))  # the right half is clear
    transparent.putalpha(alpha)
    transparent.save(out("transparent.png"), "PNG")
    drawing().convert("P", palette=Image.Palette.ADAPTIVE, colors=4).save(out("drawing.png"), "PNG")
    drawing().save(out("drawing-rgb.png"), "PNG")
    photograph(mode="L").save(out("grey-photo.png"), "PNG")
    animated_gif(out("animated.gif"))
    rotated_jpeg(out("rotated.jpg"))
    cmyk_jpeg(out("cmyk.jpg"))
    photograph(200, 150).save(out("small.jpg"), "JPEG", quality=92)
    photograph(200, 150).save(out("small.png"), "PNG")
    with open(out("photo.jpg"), "rb") as stream:
        whole = stream.read()
    with open(out("truncated.jpg"), "wb") as stream:
        stream.write(whole[:len(whole) * 2 // 5])
    with open(out("photo.png"), "rb") as stream:
        whole = stream.read()
    with open(out("truncated.png"), "wb") as stream:
        stream.write(whole[:len(whole) * 2 // 5])
    with open(out("not-a-picture.jpg"), "wb") as stream:
        stream.write(b"\xff\xd8\xff" + b"<html>Not found</html>" * 20)
    with open(out("transcription.txt"), "w", encoding="utf-8") as stream:
        stream.write("Das Kr\u00e4uterbuch, abgeschrieben.\n")
    png_claiming(out("bomb.png"), 60000, 60000)
    tiff_claiming(out("bomb.tif"), 60000, 60000)
    many_pages_tiff(out("pages.tif"), 3000)
    # 200 samples of 3 bits a pixel, compressed by a scheme that does not exist.
    grey_tiff(out("absurd.tif"), [(64, 64, bytes(range(256)) * 16)], {258: (3, 3), 259: (3, 40000), 277: (3, 200)})
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print("usage: make_pictures.py FOLDER", file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
