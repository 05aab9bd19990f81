"""Makes the slides of an import in an open Impress document.

Each shape of a slide is fetched once and the reference kept: fetching it
again through the page's index can race the bridge and hand back a proxy of
a shape that is no longer on the page.
"""

import uno
from com.sun.star.awt import Point, Size
from com.sun.star.beans import PropertyValue
from com.sun.star.drawing.TextFitToSizeType import AUTOFIT, NONE as NO_FIT
from com.sun.star.drawing.TextVerticalAdjust import CENTER as MIDDLE, TOP
from com.sun.star.style.ParagraphAdjust import CENTER, LEFT

from . import layout

# Impress's AutoLayout numbers: a title placeholder alone, or nothing.
LAYOUT_TITLE_ONLY = 19
LAYOUT_BLANK = 20
TITLE_SHAPE = "com.sun.star.presentation.TitleTextShape"
NOTES_SHAPE = "com.sun.star.presentation.NotesShape"

PICTURE_NAME = "Picture"
CAPTION_NAME = "Caption"
NOTE_NAME = "Object note"


def object_note(slide):
    """The line that stands for an object that is no picture."""
    if slide.path is None:
        return "This object could not be downloaded."
    kind = f" ({slide.media_type})" if slide.media_type else ""
    return f"Not a picture: {slide.file_name}{kind}"


def _shapes_of(page):
    return [page.getByIndex(i) for i in range(page.getCount())]


def _set(shape, **properties):
    """Sets several properties in one call over the bridge (names in order)."""
    names = tuple(sorted(properties))
    shape.setPropertyValues(names, tuple(properties[n] for n in names))


def _fitting(fit, box):
    """Text too long for its box even at the smallest size is shrunk by the
    office rather than cut off."""
    return NO_FIT if fit.fits(box) else AUTOFIT


def _place(shape, box):
    x, y, width, height = box
    shape.setPosition(Point(x, y))
    shape.setSize(Size(width, height))


class SlideMaker:
    def __init__(self, context, document):
        self._document = document
        self._graphics = context.ServiceManager.createInstanceWithContext(
            "com.sun.star.graphic.GraphicProvider", context)

    def insert(self, deck, after_index):
        """Inserts the deck's slides after the slide at after_index (0-based)
        and returns how many were inserted. Nothing is recorded for undo: a
        new slide made through the API is not an undo step anyway, and a deck
        of a thousand slides could not afford the record of their shapes."""
        undo = self._document.getUndoManager()
        undo.lock()
        # No view follows each change while the slides are made.
        self._document.lockControllers()
        try:
            pages = self._document.getDrawPages()
            size = None  # every slide of a document has the same size
            for n, slide in enumerate(deck.slides):
                page = pages.insertNewByIndex(after_index + n)
                size = size or (page.Width, page.Height)
                self._fill(page, size, slide, deck.display_title, deck.display_metadata)
        finally:
            self._document.unlockControllers()
            undo.unlock()
        return len(deck.slides)

    def _load_picture(self, path):
        """The picture, embedded, and its size; None when the file is no
        picture this office can read."""
        try:
            graphic = self._graphics.queryGraphic(
                (PropertyValue(Name="URL", Value=uno.systemPathToFileUrl(path)),))
        except Exception:
            return None
        if graphic is None:
            return None
        size = graphic.Size100thMM
        if size.Width <= 0 or size.Height <= 0:
            size = graphic.SizePixel
        if size.Width <= 0 or size.Height <= 0:
            return None
        return graphic, size

    def _fill(self, page, size, slide, display_title, display_metadata):
        page.Layout = LAYOUT_TITLE_ONLY if display_title else LAYOUT_BLANK
        title_shape = None
        for shape in _shapes_of(page):
            if display_title and title_shape is None and shape.ShapeType == TITLE_SHAPE:
                title_shape = shape
            else:
                page.remove(shape)   # a placeholder of the layout the page was copied from

        lines = slide.metadata_lines() if display_metadata else []
        plan = layout.plan(*size, slide.title if display_title else None, lines)
        if title_shape is not None:
            _place(title_shape, plan.title)
            _set(title_shape, TextFitToSize=_fitting(plan.title_fit, plan.title))
            title_shape.String = slide.title
            _set(title_shape, CharHeight=plan.title_fit.points)

        picture = self._load_picture(slide.path) if slide.is_picture else None
        if picture is not None:
            graphic, size = picture
            shape = self._document.createInstance("com.sun.star.drawing.GraphicObjectShape")
            shape.Graphic = graphic
            page.add(shape)
            _place(shape, layout.fit_picture(plan.body, size.Width, size.Height))
            _set(shape, Description=slide.title, Name=PICTURE_NAME)
        else:
            note = [object_note(slide)]
            fit = layout.fit_text(note, plan.body[2], plan.body[3], layout.NOTE_POINTS)
            self._add_text(page, NOTE_NAME, plan.body, note, fit, CENTER, MIDDLE)

        if plan.caption is not None:
            self._add_text(page, CAPTION_NAME, plan.caption, lines, plan.caption_fit, CENTER, TOP)
        if lines:
            self._write_notes(page, "\n".join(lines))

    def _add_text(self, page, name, box, lines, fit, adjust, vertical):
        shape = self._document.createInstance("com.sun.star.drawing.TextShape")
        page.add(shape)
        _set(shape, TextAutoGrowHeight=False, TextAutoGrowWidth=False, TextWordWrap=True,
             TextLeftDistance=layout.TEXT_INSET, TextRightDistance=layout.TEXT_INSET,
             TextUpperDistance=layout.TEXT_INSET, TextLowerDistance=layout.TEXT_INSET,
             TextVerticalAdjust=vertical, TextFitToSize=_fitting(fit, box), Name=name)
        _place(shape, box)
        shape.String = "\n".join(lines)
        # Character and paragraph properties apply to the text now there.
        _set(shape, CharHeight=fit.points, ParaAdjust=adjust if len(lines) == 1 else LEFT)

    def _write_notes(self, page, text):
        notes_page = page.getNotesPage()
        for shape in _shapes_of(notes_page):
            if shape.ShapeType == NOTES_SHAPE:
                shape.String = text
                return
        shape = self._document.createInstance(NOTES_SHAPE)
        notes_page.add(shape)
        shape.String = text
