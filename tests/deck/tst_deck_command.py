"""vellora-import --deck against the sample server (as a program): the sample
data with all four kinds of compound object, an object that is no picture
and one whose download fails. The decks are read back by one headless
LibreOffice: the .pptx opens again, holds the server's image bytes, and its
slides, their notes, their PDF text and their geometry say what the import
holds."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest
import zipfile

import deck_support
from vellora_deck.manifest import read_import
from vellora_deck.slides import CAPTION_NAME, NOTE_NAME

IMPORT_EXE = os.environ["VELLORA_IMPORT_EXE"]
SERVER_EXE = os.environ["VELLORA_SAMPLE_SERVER_EXE"]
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
# herbal, the letters and the post card give a slide each, of that page.
SLIDES = 17

RUNS = {  # name: the options of the run, what the manifest says
    "full": [],
    "no-title": ["--no-title"],
    "no-metadata": ["--no-metadata"],
}


def normalised(text):
    return re.sub(r"\s+", " ", text).strip()


def expected_note(slide):
    if slide.path is None:
        return "This object could not be downloaded."
    if not slide.is_picture:
        return f"Not a picture: {slide.file_name} ({slide.media_type})"
    return None


class DeckCommandTest(unittest.TestCase):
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
        cls.server = subprocess.Popen([SERVER_EXE, "--root", root, "--fault", f"{FAILING_OBJECT}=status:404"],
                                      stdout=subprocess.PIPE, text=True)
        cls.url = cls.server.stdout.readline().strip()
        cls.office = None
        cls.runs = {name: cls.run_import(name, options) for name, options in RUNS.items()}
        cls.office = deck_support.start_office().__enter__()

    @classmethod
    def tearDownClass(cls):
        if cls.office is not None:
            cls.office.__exit__(None, None, None)
        cls.server.terminate()
        cls.server.wait(deck_support.GUARD_SECONDS)
        shutil.rmtree(cls.work, ignore_errors=True)

    @classmethod
    def import_command(cls, name, options):
        out = os.path.join(cls.work, name)
        deck = os.path.join(out, "deck.pptx")
        return out, deck, [IMPORT_EXE, "--unattended", "--server", cls.url, "--out", out, "--deck", deck] + options

    @classmethod
    def run_import(cls, name, options, env=None):
        out, deck, command = cls.import_command(name, options)
        result = subprocess.run(command, capture_output=True, text=True, timeout=deck_support.GUARD_SECONDS,
                                env=env or deck_support.environment_for_import(os.path.join(cls.work, name + "-home")))
        return out, deck, result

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
                self.assertEqual(len(read_import(out).slides), SLIDES)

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
        self.assertEqual(deck_support.processes_in_group(office_process), [])

    def test_slides_hold_the_titles_pictures_captions_and_notes(self):
        for name, options in RUNS.items():
            with self.subTest(run=name):
                expected = read_import(self.runs[name][0]).slides
                slides = deck_support.read_slides(self.open_deck(name))
                self.assertEqual(len(slides), SLIDES)
                for number, (slide, content) in enumerate(zip(expected, slides), 1):
                    with self.subTest(slide=number):
                        lines = "\n".join(slide.metadata_lines()) if "--no-metadata" not in options else ""
                        self.assertEqual(content.title, None if "--no-title" in options else slide.title)
                        note = expected_note(slide)
                        self.assertEqual(content.pictures, 0 if note else 1)
                        wanted = {NOTE_NAME: note} if note else {}
                        if lines:
                            wanted[CAPTION_NAME] = lines
                        self.assertEqual(content.texts, wanted)
                        self.assertEqual(content.notes, lines)
                        self.assertEqual(deck_support.overlapping_pairs(content.boxes), [])

    def test_the_pdf_shows_every_title_and_metadata_line_in_order(self):
        out, deck, _ = self.runs["full"]
        document = self.open_deck("full")
        pdf = os.path.join(self.work, "full.pdf")
        from vellora_deck import office
        office.store(document, pdf)
        expected = []
        for slide in read_import(out).slides:
            expected.append(slide.title)
            note = expected_note(slide)
            if note:
                expected.append(note)
            expected.extend(slide.metadata_lines())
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
        pictures = [s for s in read_import(out).slides if s.is_picture]
        self.assertEqual(len(pictures), SLIDES - 2)
        for slide in pictures:
            with self.subTest(file=slide.file_name), open(slide.path, "rb") as stream:
                picture = stream.read()
                self.assertIn(picture, served)
                self.assertIn(picture, media)


if __name__ == "__main__":
    unittest.main()
