"""Where the shapes of a slide go, in 1/100 mm, and how large their text is.

Boxes are (x, y, width, height). Below the title band a slide holds a grid
of 1, 2 (side by side) or 4 (two by two) cells; each cell stacks its picture
(or the note of an object that is no picture) above its caption, with a gap,
so no two shapes ever overlap. Text sizes are chosen so that the text fits
its box: lines are wrapped at spaces as the office wraps them, and each
character's width is estimated generously.
"""

import functools
import json
import os
import unicodedata
from dataclasses import dataclass

# The grid's measures, shared with vellora-import, which makes each picture
# for the largest box it can take on its slide.
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "slide_geometry.json"), encoding="utf-8") as _stream:
    _GEOMETRY = json.load(_stream)

HMM_PER_POINT = 2540 / 72
MARGIN = _GEOMETRY["margin"]
GAP = _GEOMETRY["gap"]
TITLE_HEIGHT = _GEOMETRY["titleHeight"]
# The slides of a new deck.
SLIDE_SIZE = tuple(_GEOMETRY["slide"])
TEXT_INSET = 125
LINE_HEIGHT = 1.22

TITLE_POINTS = (32, 14)       # largest and smallest title size
CAPTION_POINTS = (16, 6)
NOTE_POINTS = (20, 10)
SOURCES_POINTS = (18, 10)
CAPTION_SHARE = 0.45          # of a cell at most, the rest is the picture's

# Pictures per slide: the grid's columns and rows.
GRIDS = {int(count): tuple(grid) for count, grid in _GEOMETRY["grids"].items()}
# A slide of several items is titled with all their titles when these fit
# one line at this size, else with the first item's title.
JOINED_TITLE_POINTS = 24
TITLE_SEPARATOR = " · "

# Character widths in ems, a little above those of the usual sans fonts.
NARROW_CHARACTERS = frozenset(" .,:;'!|()[]{}/\\-ijlftrI")
WIDE_CHARACTERS = frozenset("mwMWæœÆŒ@%—…")
NARROW_WIDTH, NORMAL_WIDTH, CAPITAL_WIDTH, WIDE_WIDTH = 0.36, 0.6, 0.76, 1.05


def character_width(character):
    if character in NARROW_CHARACTERS:
        return NARROW_WIDTH
    if character in WIDE_CHARACTERS or unicodedata.east_asian_width(character) in ("W", "F"):
        return WIDE_WIDTH
    return CAPITAL_WIDTH if character.isupper() else NORMAL_WIDTH


@functools.lru_cache(maxsize=65536)
def _word_width(word):
    return sum(character_width(c) for c in word)


def _line_count(text, room):
    """The lines a paragraph takes in a box `room` ems wide: words go on a
    line while they fit, a word wider than the box is broken."""
    lines, used = 1, None  # used: the current line's width; None while it is empty
    space = character_width(" ")
    for word in text.split(" "):
        width = _word_width(word)
        if used is not None and used + space + width <= room:
            used += space + width
            continue
        if used is not None:
            lines += 1
        used = 0.0
        if width <= room:
            used = width
            continue
        for character in word:
            step = character_width(character)
            if used > 0 and used + step > room:
                lines += 1
                used = 0.0
            used += step
    return lines


def wrapped_line_count(lines, points, width):
    room = (width - 2 * TEXT_INSET) / (points * HMM_PER_POINT)
    return sum(_line_count(line, room) for line in lines)


@dataclass
class TextFit:
    points: float
    lines: int

    def height(self):
        return round(self.lines * self.points * LINE_HEIGHT * HMM_PER_POINT) + 2 * TEXT_INSET + 1

    def fits(self, box):
        return self.height() <= box[3]


def fit_text(lines, width, height, points_range):
    """The largest size (in half points) at which the lines fit the box;
    at the smallest size the box may be too low (see TextFit.fits)."""
    largest, smallest = points_range
    points = float(largest)
    while True:
        fit = TextFit(points, wrapped_line_count(lines, points, width))
        if fit.height() <= height or points <= smallest:
            return fit
        points -= 0.5


def text_width(page_width):
    return page_width - 2 * MARGIN


def slide_title(titles, page_width):
    """The title of a slide: its items' titles joined when they fit one line
    at JOINED_TITLE_POINTS, else the first item's title."""
    joined = TITLE_SEPARATOR.join(titles)
    if len(titles) > 1 and wrapped_line_count([joined], JOINED_TITLE_POINTS, text_width(page_width)) > 1:
        return titles[0]
    return joined


def title_band(page_width, title):
    """The title's box at the top of a slide and its text size."""
    box = (MARGIN, MARGIN, text_width(page_width), TITLE_HEIGHT)
    return box, fit_text([title], box[2], box[3], TITLE_POINTS)


@dataclass
class Cell:
    body: tuple         # the picture's area, or the note of an object that is no picture
    caption: tuple | None
    caption_fit: TextFit | None


@dataclass
class SlideLayout:
    title: tuple | None
    title_fit: TextFit | None
    cells: list         # one Cell per item, in reading order


def plan(page_width, page_height, title, captions, pictures_per_slide=1):
    """The boxes of a slide: the title band at the top when there is a title,
    below it a cell per item (captions: each item's caption lines, empty for
    none) in the grid of pictures_per_slide. Every caption of the slide gets
    the same size, the largest at which each fits, and every cell the same
    caption band, so that the pictures of a row line up."""
    columns, rows = GRIDS[pictures_per_slide]
    width = text_width(page_width)
    top = MARGIN
    title_box, title_fit = None, None
    if title is not None:
        title_box, title_fit = title_band(page_width, title)
        top += TITLE_HEIGHT + GAP
    cell_width = (width - (columns - 1) * GAP) // columns
    cell_height = (page_height - MARGIN - top - (rows - 1) * GAP) // rows
    band_limit = int(cell_height * CAPTION_SHARE)

    captioned = [lines for lines in captions if lines]
    band, points = 0, None
    if captioned:
        points = min(fit_text(lines, cell_width, band_limit, CAPTION_POINTS).points for lines in captioned)
        tallest = max(TextFit(points, wrapped_line_count(lines, points, cell_width)).height() for lines in captioned)
        band = min(tallest, band_limit)
    picture_height = cell_height - (band + GAP if band else 0)

    cells = []
    for n, lines in enumerate(captions):
        row, column = divmod(n, columns)
        x = MARGIN + column * (cell_width + GAP)
        y = top + row * (cell_height + GAP)
        caption, caption_fit = None, None
        if lines:
            caption = (x, y + cell_height - band, cell_width, band)
            caption_fit = TextFit(points, wrapped_line_count(lines, points, cell_width))
        cells.append(Cell((x, y, cell_width, picture_height), caption, caption_fit))
    return SlideLayout(title_box, title_fit, cells)


def fit_picture(area, picture_width, picture_height):
    """The picture scaled to fit the area keeping its aspect ratio, centred."""
    x, y, width, height = area
    if picture_width <= 0 or picture_height <= 0:
        return area
    scale = min(width / picture_width, height / picture_height)
    w = max(1, int(picture_width * scale))
    h = max(1, int(picture_height * scale))
    return (x + (width - w) // 2, y + (height - h) // 2, w, h)


def overlaps(a, b):
    ax, ay, aw, ah = a
    bx, by, bw, bh = b
    return ax < bx + bw and bx < ax + aw and ay < by + bh and by < ay + ah
