"""What the deck tests share: a private headless LibreOffice, and the
shapes of a slide read back from a document."""

import os
import subprocess
from dataclasses import dataclass

from vellora_deck import layout, office

# A guard against a hang only: every run ends long before.
GUARD_SECONDS = 300


def start_office():
    soffice = office.find_soffice()
    if soffice is None:
        raise RuntimeError("soffice is missing: scripts/install-deps.sh installs LibreOffice")
    return office.Office(soffice)


@dataclass
class SlideContent:
    title: str | None       # the title placeholder's text; None without one
    pictures: int
    texts: dict             # shape name -> text, of the text boxes
    notes: str
    boxes: list             # every shape's (x, y, width, height)


def read_slide(page):
    """The slide's shapes, each fetched once."""
    title, pictures, texts, boxes = None, 0, {}, []
    for shape in [page.getByIndex(i) for i in range(page.getCount())]:
        position, size = shape.getPosition(), shape.getSize()
        boxes.append((position.X, position.Y, size.Width, size.Height))
        if shape.ShapeType == "com.sun.star.presentation.TitleTextShape":
            title = shape.String
        elif shape.ShapeType in ("com.sun.star.drawing.GraphicObjectShape",
                                 "com.sun.star.presentation.GraphicObjectShape"):
            pictures += 1
        else:
            texts[shape.Name] = shape.String
    notes = ""
    notes_page = page.getNotesPage()
    for shape in [notes_page.getByIndex(i) for i in range(notes_page.getCount())]:
        if shape.ShapeType == "com.sun.star.presentation.NotesShape":
            notes = shape.String
    return SlideContent(title, pictures, texts, notes, boxes)


def read_slides(document):
    pages = document.getDrawPages()
    return [read_slide(pages.getByIndex(i)) for i in range(pages.getCount())]


def overlapping_pairs(boxes):
    return [(a, b) for i, a in enumerate(boxes) for b in boxes[i + 1:] if layout.overlaps(a, b)]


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


def processes_in_group(group):
    """The processes still running in a process group (zombies aside)."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", encoding="utf-8") as stream:
                fields = stream.read().rsplit(")", 1)[1].split()
        except OSError:
            continue  # ended meanwhile
        if int(fields[2]) == group and fields[0] != "Z":
            found.append(int(entry))
    return found
