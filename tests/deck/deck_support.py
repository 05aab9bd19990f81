"""What the deck tests share: a private headless LibreOffice, runs of
vellora-import --deck against a sample server of the test's own, the shapes
of a slide read back from a document, the pictures' alternative text read
from the files, and the words of a PDF with their places."""

import os
import re
import shutil
import subprocess
import unittest
import xml.etree.ElementTree as ElementTree
import zipfile
from dataclasses import dataclass

from vellora_deck import layout, office
from com.sun.star.drawing.TextFitToSizeType import NONE as NO_FIT  # noqa: E402 (found once uno is imported)

# A guard against a hang only: every run ends long before.
GUARD_SECONDS = 300


def start_office():
    soffice = office.find_soffice()
    if soffice is None:
        raise RuntimeError("soffice is missing: scripts/install-deps.sh installs LibreOffice")
    return office.Office(soffice)


TITLE = "Title"  # the key of the title's box in SlideContent.named_boxes


@dataclass
class SlideContent:
    title: str | None       # the title placeholder's text; None without one
    pictures: int
    texts: dict             # shape name -> text, of the text boxes
    notes: str
    boxes: list             # every shape's (x, y, width, height)
    named_boxes: dict       # shape name (TITLE for the title) -> box
    size: tuple             # the slide's width and height
    shrunk: list            # the names of the text shapes the office shrinks to fit their box


def read_slide(page):
    """The slide's shapes, each fetched once."""
    title, pictures, texts, boxes, named, shrunk = None, 0, {}, [], {}, []
    for shape in [page.getByIndex(i) for i in range(page.getCount())]:
        position, size = shape.getPosition(), shape.getSize()
        box = (position.X, position.Y, size.Width, size.Height)
        boxes.append(box)
        if shape.getPropertySetInfo().hasPropertyByName("TextFitToSize") and shape.TextFitToSize != NO_FIT:
            shrunk.append(TITLE if shape.ShapeType == "com.sun.star.presentation.TitleTextShape" else shape.Name)
        if shape.ShapeType == "com.sun.star.presentation.TitleTextShape":
            title = shape.String
            named[TITLE] = box
        else:
            named[shape.Name] = box
            if shape.ShapeType in ("com.sun.star.drawing.GraphicObjectShape",
                                   "com.sun.star.presentation.GraphicObjectShape"):
                pictures += 1
            else:
                texts[shape.Name] = shape.String
    notes = ""
    notes_page = page.getNotesPage()
    for shape in [notes_page.getByIndex(i) for i in range(notes_page.getCount())]:
        if shape.ShapeType == "com.sun.star.presentation.NotesShape":
            notes = shape.String
    return SlideContent(title, pictures, texts, notes, boxes, named, (page.Width, page.Height), shrunk)


def read_slides(document):
    pages = document.getDrawPages()
    return [read_slide(pages.getByIndex(i)) for i in range(pages.getCount())]


def overlapping_pairs(boxes):
    return [(a, b) for i, a in enumerate(boxes) for b in boxes[i + 1:] if layout.overlaps(a, b)]


def inside(box, outer):
    x, y, w, h = box
    ox, oy, ow, oh = outer
    return ox <= x and oy <= y and x + w <= ox + ow and y + h <= oy + oh


NAMESPACES = {
    "p": "http://schemas.openxmlformats.org/presentationml/2006/main",
    "draw": "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0",
    "svg": "urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0",
}
DRAW_NAME = "{%s}name" % NAMESPACES["draw"]


def pptx_picture_descriptions(path):
    """Per slide, in order, its pictures' (name, descr) from the .pptx XML."""
    with zipfile.ZipFile(path) as archive:
        names = sorted((n for n in archive.namelist() if re.fullmatch(r"ppt/slides/slide\d+\.xml", n)),
                       key=lambda n: int(re.search(r"\d+", n).group()))
        slides = []
        for name in names:
            root = ElementTree.fromstring(archive.read(name))
            slides.append([(e.get("name"), e.get("descr"))
                           for e in root.iterfind(".//p:pic/p:nvPicPr/p:cNvPr", NAMESPACES)])
        return slides


def odp_picture_texts(path):
    """Per slide, in order, its pictures' (name, title, description) from
    the .odp's content.xml."""
    with zipfile.ZipFile(path) as archive:
        root = ElementTree.fromstring(archive.read("content.xml"))
    slides = []
    for page in root.iter("{%s}page" % NAMESPACES["draw"]):
        slides.append([(frame.get(DRAW_NAME), frame.findtext("svg:title", None, NAMESPACES),
                        frame.findtext("svg:desc", None, NAMESPACES))
                       for frame in page.iterfind("draw:frame", NAMESPACES)
                       if frame.find("draw:image", NAMESPACES) is not None])
    return slides


def pdf_alternative_texts(path):
    """The /Alt texts of a tagged PDF's structure elements, in file order."""
    with open(path, "rb") as stream:
        data = stream.read()
    return [bytes.fromhex(match.decode()).decode("utf-16") for match in re.findall(rb"/Alt\s*<([0-9A-Fa-f]*)>", data)]


@dataclass
class PdfWord:
    text: str
    box: tuple              # (x, y, width, height) in 1/100 mm from the page's top left


def pdf_words(path):
    """Per page, its words and where they are."""
    xhtml = subprocess.run(["pdftotext", "-bbox", "-enc", "UTF-8", path, "-"], check=True, capture_output=True,
                           text=True, timeout=GUARD_SECONDS).stdout
    root = ElementTree.fromstring(xhtml)
    hmm = 2540 / 72  # a point in 1/100 mm
    pages = []
    for page in root.iter("{http://www.w3.org/1999/xhtml}page"):
        words = []
        for word in page.iter("{http://www.w3.org/1999/xhtml}word"):
            x0, y0, x1, y1 = (float(word.get(k)) * hmm for k in ("xMin", "yMin", "xMax", "yMax"))
            words.append(PdfWord(word.text or "", (x0, y0, x1 - x0, y1 - y0)))
        pages.append(words)
    return pages


def pdf_text(path):
    return subprocess.run(["pdftotext", "-enc", "UTF-8", path, "-"], check=True, capture_output=True,
                          text=True, timeout=GUARD_SECONDS).stdout


def missing_in_order(text, expected):
    """The first expected string that is not found after the one before it; None when all are."""
    position = 0
    for wanted in expected:
        found = text.find(wanted, position)
        if found < 0:
            return wanted
        position = found + len(wanted)
    return None


def environment_for_import(work):
    env = dict(os.environ)
    env.update(HOME=os.path.join(work, "home"), XDG_CONFIG_HOME=os.path.join(work, "home", ".config"))
    return env


class ServedDeckTest(unittest.TestCase):
    """Runs of vellora-import --deck against a vellora-sample-server on a data
    folder of the test's own, and one LibreOffice that reads the decks back.
    A subclass's setUpClass makes cls.work, calls serve(), makes its runs and
    then start_reading(); tearDownClass ends all of them."""

    work = None
    server = None
    url = ""
    office = None

    @classmethod
    def serve(cls, root, *arguments):
        cls.server = subprocess.Popen([os.environ["VELLORA_SAMPLE_SERVER_EXE"], "--root", root, *arguments],
                                      stdout=subprocess.PIPE, text=True)
        cls.url = cls.server.stdout.readline().strip()

    @classmethod
    def import_command(cls, name, options, deck_name="deck.pptx"):
        out = os.path.join(cls.work, name)
        deck = os.path.join(out, deck_name)
        return out, deck, [os.environ["VELLORA_IMPORT_EXE"], "--unattended", "--server", cls.url, "--out", out,
                           "--deck", deck] + options

    @classmethod
    def run_import(cls, name, options, deck_name="deck.pptx", env=None):
        out, deck, command = cls.import_command(name, options, deck_name)
        result = subprocess.run(command, capture_output=True, text=True, timeout=GUARD_SECONDS,
                                env=env or environment_for_import(os.path.join(cls.work, name + "-home")))
        return out, deck, result

    @classmethod
    def start_reading(cls):
        cls.office = start_office().__enter__()

    @classmethod
    def tearDownClass(cls):
        if cls.office is not None:
            cls.office.__exit__(None, None, None)
        if cls.server is not None:
            cls.server.terminate()
            cls.server.wait(GUARD_SECONDS)
        if cls.work is not None:
            shutil.rmtree(cls.work, ignore_errors=True)
