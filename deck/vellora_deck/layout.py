"""Where the shapes of a slide go, in 1/100 mm, and how large their text is.

Boxes are (x, y, width, height). The title band, the picture (or the note
of an object that is no picture) and the caption are stacked with a gap, so
no two of them ever overlap. Text sizes are chosen so that the text fits its
box, estimating a character's width generously; wrapped lines are counted.
"""

from dataclasses import dataclass

HMM_PER_POINT = 2540 / 72
MARGIN = 800
GAP = 300
TITLE_HEIGHT = 2600
TEXT_INSET = 125
# An average character of the fonts used is narrower than this share of its height.
CHARACTER_WIDTH = 0.58
LINE_HEIGHT = 1.22

TITLE_POINTS = (32, 14)       # largest and smallest title size
CAPTION_POINTS = (16, 6)
NOTE_POINTS = (20, 10)
CAPTION_SHARE = 0.45          # of the free area at most, the rest is the picture's


@dataclass
class TextFit:
    points: float
    lines: int

    def height(self):
        return round(self.lines * self.points * LINE_HEIGHT * HMM_PER_POINT) + 2 * TEXT_INSET + 1

    def fits(self, box):
        return self.height() <= box[3]


def wrapped_line_count(lines, points, width):
    per_line = max(1, int((width - 2 * TEXT_INSET) / (points * CHARACTER_WIDTH * HMM_PER_POINT)))
    return sum(max(1, -(-len(line) // per_line)) for line in lines)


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


@dataclass
class SlideLayout:
    title: tuple | None
    title_fit: TextFit | None
    body: tuple         # the picture's area, or the note of an object that is no picture
    caption: tuple | None
    caption_fit: TextFit | None


def plan(page_width, page_height, title, caption_lines):
    """The boxes of a slide: the title band at the top when there is a title,
    the caption at the bottom when there are lines, the body in between."""
    width = page_width - 2 * MARGIN
    top = MARGIN
    title_box, title_fit = None, None
    if title is not None:
        title_box = (MARGIN, MARGIN, width, TITLE_HEIGHT)
        title_fit = fit_text([title], width, TITLE_HEIGHT, TITLE_POINTS)
        top += TITLE_HEIGHT + GAP
    bottom = page_height - MARGIN
    caption_box, caption_fit = None, None
    if caption_lines:
        caption_fit = fit_text(caption_lines, width, int((bottom - top) * CAPTION_SHARE), CAPTION_POINTS)
        caption_height = min(caption_fit.height(), int((bottom - top) * CAPTION_SHARE))
        caption_box = (MARGIN, bottom - caption_height, width, caption_height)
        bottom -= caption_height + GAP
    return SlideLayout(title_box, title_fit, (MARGIN, top, width, bottom - top), caption_box, caption_fit)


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
