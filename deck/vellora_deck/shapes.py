"""The shapes the slide builder puts on a slide, through UNO.

Each shape of a slide is fetched once and the reference kept: fetching it
again through the page's index can race the bridge and hand back a proxy of
a shape that is no longer on the page.
"""

from com.sun.star.awt import Point, Size
from com.sun.star.drawing.TextFitToSizeType import AUTOFIT, NONE as NO_FIT
from com.sun.star.style.ParagraphAdjust import LEFT

from . import layout

# Impress's AutoLayout numbers: a title placeholder alone, or nothing.
LAYOUT_TITLE_ONLY = 19
LAYOUT_BLANK = 20
TITLE_SHAPE = "com.sun.star.presentation.TitleTextShape"
NOTES_SHAPE = "com.sun.star.presentation.NotesShape"


def shapes_of(page):
    return [page.getByIndex(i) for i in range(page.getCount())]


def set_properties(shape, **properties):
    """Sets several properties in one call over the bridge (names in order)."""
    names = tuple(sorted(properties))
    shape.setPropertyValues(names, tuple(properties[n] for n in names))


def fitting(fit, box):
    """Text too long for its box even at the smallest size is shrunk by the
    office rather than cut off."""
    return NO_FIT if fit.fits(box) else AUTOFIT


def place(shape, box):
    x, y, width, height = box
    shape.setPosition(Point(x, y))
    shape.setSize(Size(width, height))


def prepare(page, with_title):
    """Gives the new page the title-only or the blank layout and removes
    every placeholder but the title; returns the title's shape or None."""
    page.Layout = LAYOUT_TITLE_ONLY if with_title else LAYOUT_BLANK
    title_shape = None
    for shape in shapes_of(page):
        if with_title and title_shape is None and shape.ShapeType == TITLE_SHAPE:
            title_shape = shape
        else:
            page.remove(shape)   # a placeholder of the layout the page was copied from
    return title_shape


def set_title(title_shape, box, fit, text):
    place(title_shape, box)
    set_properties(title_shape, TextFitToSize=fitting(fit, box))
    title_shape.String = text
    set_properties(title_shape, CharHeight=fit.points)


def add_text(document, page, name, box, lines, fit, adjust, vertical):
    """A text box of the lines, one paragraph each, at the fitted size."""
    shape = document.createInstance("com.sun.star.drawing.TextShape")
    page.add(shape)
    set_properties(shape, TextAutoGrowHeight=False, TextAutoGrowWidth=False, TextWordWrap=True,
                   TextLeftDistance=layout.TEXT_INSET, TextRightDistance=layout.TEXT_INSET,
                   TextUpperDistance=layout.TEXT_INSET, TextLowerDistance=layout.TEXT_INSET,
                   TextVerticalAdjust=vertical, TextFitToSize=fitting(fit, box), Name=name)
    place(shape, box)
    shape.String = "\n".join(lines)
    # Character and paragraph properties apply to the text now there.
    set_properties(shape, CharHeight=fit.points, ParaAdjust=adjust if len(lines) == 1 else LEFT)
    return shape


def write_notes(document, page, text):
    notes_page = page.getNotesPage()
    for shape in shapes_of(notes_page):
        if shape.ShapeType == NOTES_SHAPE:
            shape.String = text
            return
    shape = document.createInstance(NOTES_SHAPE)
    notes_page.add(shape)
    shape.String = text
