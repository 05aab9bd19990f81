"""The Impress extension's Import from Vellora… against a headless Impress
with an open presentation, driven through its entry point with stand-ins for
vellora-import: one that writes a known import, one whose import lacks an
object, one that is cancelled (exit status 1)."""

import json
import os
import shutil
import stat
import tempfile
import textwrap
import unittest

import deck_support
import vellora_impress
from ImportFromVellora import ImportFromVellora

SAMPLE_DATA = os.environ["VELLORA_SAMPLE_DATA"]
PICTURE = os.path.join(SAMPLE_DATA, "botanical/image/rosa-canina.png")

# A stand-in writes the manifest of a finished import into --out (it must
# not exist yet), records its arguments, and exits with its status.
STAND_IN = textwrap.dedent("""\
    #!/usr/bin/python3
    import json, os, shutil, sys
    out = sys.argv[sys.argv.index("--out") + 1]
    with open({record!r}, "w") as stream:
        json.dump([sys.argv[1:], os.path.exists(out)], stream)
    if {status} == 1:
        sys.exit(1)
    os.makedirs(os.path.join(out, "objects"))
    shutil.copy({picture!r}, os.path.join(out, "objects", "rosa.png"))
    items = [{{"title": "Rosa canina", "file": "objects/rosa.png", "mediaType": "PNG",
               "metadata": [{{"name": "Title", "value": "Rosa canina"}}], "pages": []}},
             {{"title": "Digitalis", "file": {second_file}, "mediaType": "PNG",
               "metadata": [{{"name": "Title", "value": "Digitalis"}}], "pages": []}}]
    with open(os.path.join(out, "manifest.json"), "w") as stream:
        json.dump({{"finished": True, "displayTitle": True, "displayMetadata": True, "items": items}}, stream)
    sys.exit({status})
    """)

CASES = [  # stand-in's exit status, current slide (0-based), titles afterwards
    (0, 1, ["S1", "S2", "Rosa canina", "Digitalis", "Sources", "S3"]),
    (0, 2, ["S1", "S2", "S3", "Rosa canina", "Digitalis", "Sources"]),
    (3, 0, ["S1", "Rosa canina", "Digitalis", "Sources", "S2", "S3"]),
    (1, 1, ["S1", "S2", "S3"]),
]


class ImpressExtensionTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="tst_impress_extension-")
        cls.office = deck_support.start_office().__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.office.__exit__(None, None, None)
        shutil.rmtree(cls.work, ignore_errors=True)

    def stand_in(self, status, name="vellora-import"):
        folder = tempfile.mkdtemp(dir=self.work)
        program = os.path.join(folder, name)
        record = os.path.join(folder, "arguments")
        second = "objects/rosa.png" if status == 0 else None
        with open(program, "w", encoding="utf-8") as stream:
            stream.write(STAND_IN.format(record=record, status=status, picture=PICTURE,
                                         second_file=repr(second) if second else "None"))
        os.chmod(program, stat.S_IRWXU)
        return program, record

    def presentation(self, current, hidden=True):
        """A presentation of three titled slides, the one at `current` shown."""
        document = self.office.new_presentation(hidden)
        self.addCleanup(document.close, True)
        pages = document.getDrawPages()
        for n in range(1, 3):
            pages.insertNewByIndex(n - 1)
        for n in range(3):
            page = pages.getByIndex(n)
            page.Layout = 19  # a title alone
            shapes = [page.getByIndex(i) for i in range(page.getCount())]
            shapes[0].String = f"S{n + 1}"
        document.getCurrentController().setCurrentPage(pages.getByIndex(current))
        return document

    def titles(self, document):
        return [slide.title for slide in deck_support.read_slides(document)]

    def test_slides_go_after_the_current_slide(self):
        for status, current, titles in CASES:
            with self.subTest(status=status, current=current):
                document = self.presentation(current)
                program, record = self.stand_in(status)
                inserted = vellora_impress.import_into(self.office.context, document, program)
                self.assertEqual(inserted, len(titles) - 3)
                self.assertEqual(self.titles(document), titles)
                with open(record, encoding="utf-8") as stream:
                    arguments, existed = json.load(stream)
                # A fresh private folder, removed again once the slides are in.
                self.assertEqual(arguments[0], "--out")
                self.assertEqual(len(arguments), 2)
                self.assertFalse(existed)
                self.assertFalse(os.path.exists(os.path.dirname(arguments[1])))

    def test_the_inserted_slides_hold_pictures_and_notes(self):
        document = self.presentation(0)
        program, _ = self.stand_in(3)
        vellora_impress.import_into(self.office.context, document, program)
        slides = deck_support.read_slides(document)
        self.assertEqual([(s.pictures, s.notes) for s in slides[1:3]],
                         [(1, "Title: Rosa canina"), (0, "Title: Digitalis")])
        self.assertEqual(slides[2].texts["Object note 1"], "This object could not be downloaded.")
        self.assertEqual(document.getCurrentController().getCurrentPage().Number, 2)

    def test_the_menu_entry_runs_the_program_on_the_path(self):
        for status, titles in [(0, ["S1", "Rosa canina", "Digitalis", "Sources", "S2", "S3"]), (1, ["S1", "S2", "S3"])]:
            with self.subTest(status=status):
                program, _ = self.stand_in(status)
                path = os.environ["PATH"]
                self.addCleanup(os.environ.__setitem__, "PATH", path)
                os.environ["PATH"] = os.path.dirname(program) + os.pathsep + path
                self.assertEqual(vellora_impress.find_program(self.office.context), program)
                # Shown, not hidden: the menu entry works on the current document.
                document = self.presentation(0, hidden=False)
                ImportFromVellora(self.office.context).trigger("import")
                self.assertEqual(self.titles(document), titles)


if __name__ == "__main__":
    unittest.main()
