"""vellora-import --deck over masters of every format a collection holds: the
sample data with some objects replaced by large pictures (JPEG, PNG, TIFF,
JPEG 2000, WebP, a CMYK JPEG, a turned JPEG, a PNG claiming 60,000 × 60,000
pixels), two pictures a slide, at 220 ppi and at full resolution. The decks
are read back by a headless LibreOffice: the pictures it holds are those
made for the slides, sharp at 220 ppi of their place and no larger than
their cell needs; at full resolution it holds the server's JPEG and PNG
files byte for byte; a picture that cannot be shown keeps its place and
caption with a line."""

import os
import shutil
import tempfile
import unittest
import zipfile

import deck_support
from PIL import Image
from vellora_deck import layout
from vellora_deck.manifest import read_import
from vellora_deck.slides import CAPTION_NAME, NOTE_NAME, PICTURE_NAME

import make_pictures

SAMPLE_DATA = os.environ["VELLORA_SAMPLE_DATA"]

MASTER = (2400, 1800)
HMM_PER_INCH = 2540
# The sample's objects replaced by masters (the names keep their server's
# suffix: a picture is told by its bytes), and how each is written.
MASTERS = {
    "maps/image/zurich-1850.jpg": "jpeg",
    "maps/image/krakow-plan.png": "png",
    "maps/image/lisboa-coast.png": "tiff",
    "maps/image/aeroskobing-harbour.png": "jp2",
    "botanical/image/rosa-canina.png": "webp",
    "botanical/image/digitalis.png": "cmyk",
    "botanical/image/citrus-limon.png": "turned",
    "botanical/image/nymphaea.png": "bomb",
}
BOMB_NOTE = "This picture is too large to show: {} (60000 × 60000 pixels)."


def write_master(path, kind, seed):
    # Each one of its own: the office keeps one of two pictures with the same pixels.
    photo = make_pictures.photograph(*MASTER, seed=seed)
    if kind == "jpeg":
        photo.save(path, "JPEG", quality=95)
    elif kind == "png":
        photo.save(path, "PNG")
    elif kind == "tiff":
        photo.save(path, "TIFF", compression="tiff_lzw")
    elif kind == "jp2":
        photo.save(path, "JPEG2000", irreversible=True, quality_mode="rates", quality_layers=[10])
    elif kind == "webp":
        photo.save(path, "WEBP", quality=90)
    elif kind == "cmyk":
        photo.convert("CMYK").save(path, "JPEG", quality=95)
    elif kind == "turned":
        exif = Image.Exif()
        exif[make_pictures.EXIF_ORIENTATION] = make_pictures.ROTATED_CLOCKWISE
        photo.transpose(Image.Transpose.ROTATE_90).save(path, "JPEG", quality=95, exif=exif.tobytes())
    else:
        make_pictures.png_claiming(path, 60000, 60000)


def pptx_media(deck):
    with zipfile.ZipFile(deck) as archive:
        return {archive.read(n) for n in archive.namelist() if n.startswith("ppt/media/")}


def file_bytes(path):
    with open(path, "rb") as stream:
        return stream.read()


class DeckPicturesTest(deck_support.ServedDeckTest):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="tst_deck_pictures-")
        cls.root = os.path.join(cls.work, "data")
        shutil.copytree(SAMPLE_DATA, cls.root)
        for seed, (path, kind) in enumerate(MASTERS.items()):
            write_master(os.path.join(cls.root, path), kind, seed)
        cls.serve(cls.root)
        cls.runs = {name: cls.run_import(name, options) for name, options in
                    (("220", ["--pictures-per-slide", "2"]),
                     ("full", ["--pictures-per-slide", "2", "--full-resolution"]))}
        cls.start_reading()

    def pictures_of(self, name):
        """Per item of the deck, in order: its slide's picture shape, or None."""
        out, deck, _ = self.runs[name]
        document = self.office.open(deck)
        self.addCleanup(document.close, True)
        pages = document.getDrawPages()
        shapes = []
        for n in range(pages.getCount()):
            page = pages.getByIndex(n)
            named = {s.Name: s for s in (page.getByIndex(i) for i in range(page.getCount()))}
            shapes.extend(named.get(PICTURE_NAME.format(cell)) for cell in (1, 2)
                          if PICTURE_NAME.format(cell) in named or NOTE_NAME.format(cell) in named)
        return shapes

    def test_both_runs_write_the_import_and_its_deck(self):
        for name, (out, deck, result) in self.runs.items():
            with self.subTest(run=name):
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout, f"Imported 16 items (20 files) from {self.url} into {out}. "
                                                f"Wrote the deck {deck}.\n")

    def test_the_deck_holds_the_pictures_made_for_it_sharp_at_220_ppi(self):
        out, deck, _ = self.runs["220"]
        items = read_import(out).items
        shapes = self.pictures_of("220")
        self.assertEqual(len(shapes), len(items))
        cell = (layout.text_width(layout.SLIDE_SIZE[0]) - layout.GAP) // 2
        media = pptx_media(deck)
        made = 0
        for item, shape in zip(items, shapes):
            with self.subTest(item=item.title):
                if item.note:
                    self.assertIsNone(shape)
                    continue
                self.assertIsNotNone(shape)
                with Image.open(item.picture) as picture:
                    pixels = picture.size
                    self.assertIn(picture.format, ("JPEG", "PNG"))
                graphic = shape.Graphic.SizePixel
                self.assertEqual((graphic.Width, graphic.Height), pixels)
                self.assertTrue(file_bytes(item.picture) in media, item.picture)
                # At least 220 pixels to an inch of its place (a pixel less
                # for rounding), and no more than its cell needs.
                placed = shape.getSize()
                if os.path.dirname(item.picture).endswith("slide-pictures"):
                    made += 1
                    self.assertLess(pixels[0], MASTER[0])  # a master is scaled down
                    self.assertGreaterEqual(pixels[0] + 1, placed.Width * 220 / HMM_PER_INCH)
                    self.assertLessEqual(pixels[0], -(-cell * 220 // HMM_PER_INCH))
                else:
                    self.assertEqual(item.picture, item.path)  # a small sample picture, as it came
        self.assertEqual(made, len(MASTERS) - 1)

    def test_a_turned_picture_is_shown_upright(self):
        out, _, _ = self.runs["220"]
        turned = next(i for i in read_import(out).items if "citrus-limon" in i.path)
        with Image.open(turned.picture) as picture:
            self.assertGreater(picture.width, picture.height)
            red = picture.convert("RGB").getpixel((picture.width // 4, picture.height // 4))
        self.assertGreater(red[0], 200)
        self.assertLess(max(red[1], red[2]), 60)

    def test_a_picture_that_cannot_be_shown_keeps_its_place_and_caption(self):
        out, deck, _ = self.runs["220"]
        items = read_import(out).items
        number = next(n for n, item in enumerate(items) if "nymphaea" in item.path)
        document = self.office.open(deck)
        self.addCleanup(document.close, True)
        slide = deck_support.read_slide(document.getDrawPages().getByIndex(number // 2))
        cell = number % 2 + 1
        self.assertEqual(slide.texts[NOTE_NAME.format(cell)], BOMB_NOTE.format(items[number].file_name))
        self.assertEqual(slide.texts[CAPTION_NAME.format(cell)], "\n".join(items[number].metadata_lines()))

    def test_full_resolution_keeps_the_servers_jpeg_and_png_files(self):
        out, deck, _ = self.runs["full"]
        media = pptx_media(deck)
        for item in read_import(out).items:
            with self.subTest(item=item.title):
                if item.note:
                    self.assertEqual(item.note, BOMB_NOTE.format(item.file_name))
                    continue
                with Image.open(item.path) as source:
                    kind, mode, size = source.format, source.mode, source.size
                if kind in ("JPEG", "PNG") and mode != "CMYK":
                    self.assertEqual(item.picture, item.path)
                    self.assertTrue(file_bytes(item.path) in media, item.path)
                else:  # TIFF, JPEG 2000, WebP, CMYK: every pixel, as PNG
                    with Image.open(item.picture) as made:
                        self.assertEqual((made.format, made.size), ("PNG", size))
                    self.assertTrue(file_bytes(item.picture) in media, item.picture)

    def test_the_decks_are_far_smaller_than_the_masters(self):
        masters = sum(os.path.getsize(os.path.join(self.root, path)) for path in MASTERS)
        deck_220 = os.path.getsize(self.runs["220"][1])
        self.assertLess(deck_220 * 5, masters, f"{deck_220} bytes of deck for {masters} of masters")


if __name__ == "__main__":
    unittest.main()
