"""vellora-import --deck against the sample server (as a program): the sample
data with all four kinds of compound object, an object that is no picture
and one whose download fails, with 1, 2 and 4 pictures a slide. The decks
are read back by one headless LibreOffice: they open again, the .pptx holds
the server's image bytes, and their slides, notes, geometry, pictures'
alternative text (from the files' XML and the tagged PDF), sources slides
and PDF text say what the import holds."""

import json
import os
import re
import shutil
import subprocess
import tempfile
import unittest
import zipfile

import deck_support
from vellora_deck import office as deck_office
from vellora_deck.manifest import read_import
from vellora_deck.slides import CAPTION_NAME, NOTE_NAME, PICTURE_NAME, SOURCES_NAME, SlideMaker, SlideOptions

SAMPLE_DATA = os.environ["VELLORA_SAMPLE_DATA"]

# Added to the sample favourites: a transcription (text, no picture) of the herbal.
TEXT_OBJECT = "/rarebooks/text/herbal-transcription.txt"
TEXT_FAVOURITE = f"{TEXT_OBJECT} /rarebooks/thumbs/herbal.png 304\n"
TEXT_RECORD = ("<record>\n<title>Transcription of the Herbal</title>\n<author>Anna Keller</author>\n"
               "<publis>1932</publis>\n<place>Basel</place>\n<langua>German</langua>\n<pages>12 pages</pages>\n"
               "<shelf>RB 3:4</shelf>\n</record>\n")
# Its download fails: the server answers 404.
FAILING_OBJECT = "/botanical/image/edelweiss.jpg"
# The sixteen favourites and the transcription; a compound object shows its
# first page alone unless the page chooser says otherwise, so the globe, the
# herbal, the letters and the post card give an item each, that page.
ITEMS = 17
# The seventeen sources fit one slide.
SOURCES_SLIDES = 1

RUNS = {  # name: the options of the run, its deck's file
    "full": ([], "deck.pptx"),
    "no-title": (["--no-title", "--no-sources"], "deck.pptx"),
    "no-metadata": (["--no-metadata"], "deck.pptx"),
    "two": (["--pictures-per-slide", "2"], "deck.odp"),
    "four": (["--pictures-per-slide", "4"], "deck.pptx"),
}
ONE_A_SLIDE = ("full", "no-title", "no-metadata")
# The titles of the slides of several pictures: their items' titles joined
# where they fit one line, else the first item's.
GRID_TITLES = {
    "two": ["Zürich und Umgebung · Pocket globe gores",
            "Ærøskøbing Harbour Chart · Plan of Kraków",
            "Coast of Portugal near Lisboa · Rosa canina (Dog Rose)",
            "Digitalis purpurea (Foxglove)",
            "Nymphaea alba (White Water Lily)",
            "Herbarium of Ærøskøbing · Letters from Malmö",
            "Leaf from a Book of Hours · Transcription of the Herbal",
            "Café de la Paix, Paris · Vestergade, Ærøskøbing",
            "Greetings from the Uetliberg, Zürich"],
    "four": ["Zürich und Umgebung",
             "Coast of Portugal near Lisboa",
             "Nymphaea alba (White Water Lily)",
             "Leaf from a Book of Hours",
             "Greetings from the Uetliberg, Zürich"],
}


def normalised(text):
    return re.sub(r"\s+", " ", text).strip()


def expected_note(item):
    if item.path is None:
        return "This object could not be downloaded."
    if not item.is_picture:
        return f"Not a picture: {item.file_name} ({item.media_type})"
    return None


class DeckCommandTest(deck_support.ServedDeckTest):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="tst_deck_command-")
        root = os.path.join(cls.work, "data")
        shutil.copytree(SAMPLE_DATA, root)
        os.makedirs(os.path.join(root, "rarebooks/text"))
        with open(os.path.join(root, TEXT_OBJECT.lstrip("/")), "w", encoding="utf-8") as stream:
            stream.write("Das Kräuterbuch, abgeschrieben.\n")
        with open(os.path.join(root, "rarebooks/desc/304.xml"), "w", encoding="utf-8") as stream:
            stream.write(TEXT_RECORD)
        with open(os.path.join(root, "favorites.txt"), "a", encoding="utf-8") as stream:
            stream.write(TEXT_FAVOURITE)
        cls.root = root
        cls.serve(root, "--fault", f"{FAILING_OBJECT}=status:404")
        cls.runs = {name: cls.run_import(name, options, deck) for name, (options, deck) in RUNS.items()}
        cls.start_reading()

    def open_deck(self, name):
        document = self.office.open(self.runs[name][1])
        self.addCleanup(document.close, True)
        return document

    def test_every_run_writes_the_import_and_its_deck(self):
        for name in RUNS:
            with self.subTest(run=name):
                out, deck, result = self.runs[name]
                self.assertEqual(result.returncode, 3, result.stderr)  # one object could not be downloaded
                self.assertEqual(result.stdout, f"Imported 17 items (20 files) from {self.url} into {out}. "
                                                f"1 objects could not be downloaded. Wrote the deck {deck}.\n")
                self.assertEqual(len(read_import(out).items), ITEMS)

    def test_sigterm_while_the_deck_is_built_ends_libreoffice(self):
        # soffice stands in for LibreOffice's and says when it starts, with its
        # process number, through a pipe the test reads.
        started = os.path.join(self.work, "soffice-started")
        os.mkfifo(started)
        soffice = os.path.join(self.work, "soffice")
        with open(soffice, "w", encoding="utf-8") as stream:
            stream.write(f"#!/bin/sh\necho $$ > {started}\nexec {shutil.which('soffice')} \"$@\"\n")
        os.chmod(soffice, 0o700)
        env = deck_support.environment_for_import(os.path.join(self.work, "sigterm-home"))
        env["VELLORA_SOFFICE"] = soffice
        out, deck, command = self.import_command("sigterm", [])
        run = subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        with open(started, encoding="utf-8") as stream:
            office_process = int(stream.read())
        run.terminate()
        stdout, stderr = run.communicate(timeout=deck_support.GUARD_SECONDS)
        self.assertEqual(run.returncode, 5)
        self.assertTrue(stderr.endswith("vellora-import: no deck was written: interrupted\n"), stderr)
        self.assertEqual(stdout, f"Imported 17 items (20 files) from {self.url} into {out}. "
                                 "1 objects could not be downloaded.\n")
        self.assertTrue(os.path.isfile(os.path.join(out, "manifest.json")))
        self.assertFalse(os.path.exists(deck))
        # Nothing of that LibreOffice is left: its start script and every
        # process it made share the process group it was started in.
        self.assertEqual(deck_office.processes_in_group(office_process), [])

    def items_and_slides(self, name):
        """The run's items, and its deck's slides read back."""
        return read_import(self.runs[name][0]).items, deck_support.read_slides(self.open_deck(name))

    def expected_texts(self, items, options):
        """The text boxes of a slide of these items: per cell its caption
        and, for an object that is no picture, its line."""
        wanted = {}
        for number, item in enumerate(items, 1):
            note = expected_note(item)
            if note:
                wanted[NOTE_NAME.format(number)] = note
            if "--no-metadata" not in options:
                wanted[CAPTION_NAME.format(number)] = "\n".join(item.metadata_lines())
        return wanted

    def test_one_picture_slides_hold_the_title_picture_caption_and_notes(self):
        for name in ONE_A_SLIDE:
            options = RUNS[name][0]
            with self.subTest(run=name):
                items, slides = self.items_and_slides(name)
                sources = 0 if "--no-sources" in options else SOURCES_SLIDES
                self.assertEqual(len(slides), ITEMS + sources)
                for number, (item, content) in enumerate(zip(items, slides), 1):
                    with self.subTest(slide=number):
                        lines = "\n".join(item.metadata_lines()) if "--no-metadata" not in options else ""
                        self.assertEqual(content.title, None if "--no-title" in options else item.title)
                        self.assertEqual(content.pictures, 0 if expected_note(item) else 1)
                        self.assertEqual(content.texts, self.expected_texts([item], options))
                        self.assertEqual(content.notes, lines)
                        self.assertEqual(deck_support.overlapping_pairs(content.boxes), [])
                        self.assertEqual(content.shrunk, [])

    def test_grid_slides_place_each_item_in_reading_order_with_its_caption_under_it(self):
        for name, per_slide, columns in (("two", 2, 2), ("four", 4, 2)):
            with self.subTest(run=name):
                items, slides = self.items_and_slides(name)
                groups = [items[n:n + per_slide] for n in range(0, ITEMS, per_slide)]
                self.assertEqual(len(slides), len(groups) + SOURCES_SLIDES)
                self.assertEqual([content.title for content in slides[:len(groups)]], GRID_TITLES[name])
                for number, (group, content) in enumerate(zip(groups, slides), 1):
                    with self.subTest(slide=number):
                        self.assertEqual(content.texts, self.expected_texts(group, []))
                        self.assertEqual(content.pictures, sum(1 for item in group if not expected_note(item)))
                        self.assertEqual(content.notes, "\n\n".join("\n".join(i.metadata_lines()) for i in group))
                        self.assertEqual(deck_support.overlapping_pairs(content.boxes), [])
                        self.assertEqual(content.shrunk, [])  # the sizes chosen fit, the office need not shrink
                        page = (0, 0) + content.size
                        self.assertEqual([b for b in content.boxes if not deck_support.inside(b, page)], [])
                        bodies = [content.named_boxes.get(PICTURE_NAME.format(n)) or
                                  content.named_boxes[NOTE_NAME.format(n)] for n in range(1, len(group) + 1)]
                        captions = [content.named_boxes[CAPTION_NAME.format(n)] for n in range(1, len(group) + 1)]
                        for n, (body, caption) in enumerate(zip(bodies, captions)):
                            row, column = divmod(n, columns)
                            centre = body[0] + body[2] / 2
                            # Its caption is under it, across its middle.
                            self.assertGreaterEqual(caption[1], body[1] + body[3])
                            self.assertLess(caption[0], centre)
                            self.assertGreater(caption[0] + caption[2], centre)
                            self.assertEqual(caption[1], captions[row * columns][1])  # a row's captions line up
                            if column:  # right of the one before it in its row
                                left = captions[n - 1]
                                self.assertGreater(caption[0], left[0] + left[2])
                            if row:  # below the row above
                                above = captions[n - columns]
                                self.assertGreater(body[1], above[1] + above[3])

    def test_every_picture_has_its_alternative_text(self):
        # The .odp keeps the picture's title and description; the .pptx its
        # description, as descr.
        for name in RUNS:
            options, deck_name = RUNS[name]
            per_slide = int(options[options.index("--pictures-per-slide") + 1]) if "--pictures-per-slide" in options else 1
            with self.subTest(run=name):
                items = read_import(self.runs[name][0]).items
                expected = []
                for n in range(0, ITEMS, per_slide):
                    expected.append([])
                    for number, item in enumerate(items[n:n + per_slide], 1):
                        if expected_note(item):
                            continue
                        text = item.title if "--no-metadata" in options else "\n".join(item.metadata_lines())
                        if deck_name.endswith(".odp"):
                            expected[-1].append((PICTURE_NAME.format(number), item.title, text))
                        else:
                            expected[-1].append((PICTURE_NAME.format(number), text))
                sources = [] if "--no-sources" in options else [[]] * SOURCES_SLIDES
                read = deck_support.odp_picture_texts if deck_name.endswith(".odp") else \
                    deck_support.pptx_picture_descriptions
                self.assertEqual(read(self.runs[name][1]), expected + sources)

    def test_the_sources_slide_lists_every_item_once_in_order(self):
        items, slides = self.items_and_slides("full")
        sources = slides[ITEMS:]
        self.assertEqual([content.title for content in sources], ["Sources"])
        self.assertEqual([sorted(content.texts) for content in sources], [[SOURCES_NAME]])
        lines = sources[0].texts[SOURCES_NAME].split("\n")
        self.assertEqual([line.split(" — ")[0] for line in lines], [item.title for item in items])
        # The title, the values that are not the title, the collection and the server.
        self.assertEqual(lines[0], f"Zürich und Umgebung — Johannes Wild, 1850, Zürich, Historic Maps, {self.url}")
        # A page of a compound object, the postcard's front.
        self.assertEqual(lines[14], f"Café de la Paix, Paris — Paris, 1911, Éditions Lévy, Picture Postcards, {self.url}")
        self.assertEqual(deck_support.overlapping_pairs(sources[0].boxes), [])
        # The size chosen fits the list: the office need not shrink it.
        self.assertEqual(sources[0].shrunk, [])

    def test_a_long_sources_list_continues_over_slides_that_hold_it(self):
        # Ninety sources, every seventh with a long value, one too long for a
        # slide of its own; the objects were not downloaded, so the item
        # slides are quick to make.
        folder = os.path.join(self.work, "long-sources")
        os.makedirs(folder)
        items = []
        for n in range(1, 91):
            value = "an engraving after a drawing, coloured by hand " * (8 if n % 7 == 0 else 1)
            items.append({"title": f"Item {n}", "file": None, "mediaType": "JPG", "collection": "Long Collection",
                          "metadata": [{"name": "Title", "value": f"Item {n}"},
                                       {"name": "Technique", "value": value.strip()}], "pages": []})
        items[44]["metadata"][1]["value"] = "word " * 2000
        with open(os.path.join(folder, "manifest.json"), "w", encoding="utf-8") as stream:
            json.dump({"displayTitle": True, "displayMetadata": True, "server": "http://127.0.0.1:1",
                       "items": items}, stream)
        deck = read_import(folder)
        document = self.office.new_presentation()
        self.addCleanup(document.close, True)
        made = SlideMaker(self.office.context, document).insert(deck, 0, SlideOptions(4, True))
        slides = deck_support.read_slides(document)[1:]  # after the new presentation's own slide
        sources = slides[23:]  # after the 23 slides of four items
        self.assertEqual(len(slides), made)
        self.assertGreater(len(sources), 1)
        self.assertEqual([s.title for s in sources], ["Sources"] + ["Sources (continued)"] * (len(sources) - 1))
        lines = [line for s in sources for line in s.texts[SOURCES_NAME].split("\n")]
        expected = deck.source_lines()
        self.assertEqual([line.split(" — ")[0] for line in lines], [f"Item {n}" for n in range(1, 91)])
        self.assertEqual(lines[:44] + lines[45:], expected[:44] + expected[45:])
        # The one too long for a slide is cut, and says so.
        self.assertTrue(lines[44].endswith("…"), lines[44])
        self.assertTrue(expected[44].startswith(lines[44][:-1]))
        self.assertEqual([s.shrunk for s in sources], [[]] * len(sources))
        pdf = os.path.join(self.work, "long-sources.pdf")
        deck_office.store(document, pdf)
        pages = deck_support.pdf_words(pdf)[1 + 23:]
        for number, (words, content) in enumerate(zip(pages, sources), 1):
            boxes = list(content.named_boxes.values())
            self.assertEqual([w.text for w in words if not any(deck_support.inside(w.box, b) for b in boxes)], [],
                             f"sources slide {number}")

    def test_the_pdfs_show_every_title_and_alternative_text_with_no_word_outside_its_box(self):
        for name in ("full", "two", "four"):
            with self.subTest(run=name):
                items = read_import(self.runs[name][0]).items
                document = self.open_deck(name)
                slides = deck_support.read_slides(document)
                pdf = os.path.join(self.work, f"{name}.pdf")
                deck_office.store(document, pdf)
                text = normalised(deck_support.pdf_text(pdf))
                self.assertEqual([item.title for item in items if normalised(item.title) not in text], [])
                pages = deck_support.pdf_words(pdf)
                self.assertEqual(len(pages), len(slides))
                for number, (words, content) in enumerate(zip(pages, slides), 1):
                    text_boxes = [box for shape, box in content.named_boxes.items() if shape not in
                                  {PICTURE_NAME.format(n) for n in range(1, 5)}]
                    outside = [w.text for w in words if not any(deck_support.inside(w.box, b) for b in text_boxes)]
                    self.assertEqual(outside, [], f"slide {number}")
                if name == "two":
                    # Tagged: each picture's title and description, as LibreOffice joins them.
                    expected = [f"{item.title} - " + "\n".join(item.metadata_lines())
                                for item in items if not expected_note(item)]
                    self.assertEqual(sorted(deck_support.pdf_alternative_texts(pdf)), sorted(expected))

    def test_the_pdf_shows_every_title_and_metadata_line_in_order(self):
        out, deck, _ = self.runs["full"]
        document = self.open_deck("full")
        pdf = os.path.join(self.work, "full-in-order.pdf")
        deck_office.store(document, pdf)
        expected = []
        for item in read_import(out).items:
            expected.append(item.title)
            note = expected_note(item)
            if note:
                expected.append(note)
            expected.extend(item.metadata_lines())
        text = normalised(deck_support.pdf_text(pdf))
        self.assertIsNone(deck_support.missing_in_order(text, [normalised(e) for e in expected]))
        # The page texts that the missing object and the text object stand for.
        self.assertIn("This object could not be downloaded.", text)
        self.assertIn("Not a picture: Rare Books_herbal-transcription.txt (TXT)", text)

    def test_the_pptx_embeds_the_servers_image_bytes(self):
        out, deck, _ = self.runs["full"]
        with zipfile.ZipFile(deck) as archive:
            media = {archive.read(n) for n in archive.namelist() if n.startswith("ppt/media/")}
        served = set()
        for folder, _, names in os.walk(self.root):
            for name in names:
                with open(os.path.join(folder, name), "rb") as stream:
                    served.add(stream.read())
        pictures = [s for s in read_import(out).items if s.is_picture]
        self.assertEqual(len(pictures), ITEMS - 2)
        for slide in pictures:
            with self.subTest(file=slide.file_name), open(slide.path, "rb") as stream:
                picture = stream.read()
                self.assertIn(picture, served)
                self.assertIn(picture, media)


if __name__ == "__main__":
    unittest.main()
