"""Makes the slides of an import in an open Impress document: the items'
slides, 1, 2 or 4 pictures each, and the list of their sources at the end."""

from dataclasses import dataclass

import uno
from com.sun.star.beans import PropertyValue
from com.sun.star.drawing.TextVerticalAdjust import CENTER as MIDDLE, TOP
from com.sun.star.style.ParagraphAdjust import CENTER, LEFT

from . import layout, shapes, sources_layout

# Shapes are named after their cell, counted from 1 in reading order.
PICTURE_NAME = "Picture {}"
CAPTION_NAME = "Caption {}"
NOTE_NAME = "Object note {}"
SOURCES_NAME = "Sources"


@dataclass
class SlideOptions:
    pictures_per_slide: int = 1   # 1, 2 or 4 (layout.GRIDS)
    sources: bool = True          # the sources list after the items' slides


def object_note(item):
    """The line that stands for an object that is no picture."""
    if item.path is None:
        return "This object could not be downloaded."
    if item.note:
        return item.note
    kind = f" ({item.media_type})" if item.media_type else ""
    return f"Not a picture: {item.file_name}{kind}"


def alternative_text(item, display_metadata):
    """The picture's description for those who cannot see it: the lines
    shown with it, or its title when none are shown."""
    lines = item.metadata_lines() if display_metadata else []
    return "\n".join(lines) if lines else item.title


def speaker_notes(items, display_metadata):
    """Every item's lines in order, an empty line between two items."""
    if not display_metadata:
        return ""
    return "\n\n".join("\n".join(lines) for lines in (item.metadata_lines() for item in items) if lines)


class SlideMaker:
    def __init__(self, context, document):
        self._document = document
        self._graphics = context.ServiceManager.createInstanceWithContext(
            "com.sun.star.graphic.GraphicProvider", context)

    def insert(self, deck, after_index, options=SlideOptions()):
        """Inserts the deck's slides after the slide at after_index (0-based)
        and returns how many were inserted."""
        return sum(1 for _ in self.make(deck, after_index, options))

    def make(self, deck, after_index, options=SlideOptions()):
        """Makes the slides as insert() does, one each time it is advanced.
        Nothing is recorded for undo while it runs: a new slide made through
        the API is not an undo step anyway, and a deck of a thousand slides
        could not afford the record of their shapes."""
        undo = self._document.getUndoManager()
        undo.lock()
        # No view follows each change while the slides are made.
        self._document.lockControllers()
        try:
            yield from self._make(deck, after_index, options)
        finally:
            self._document.unlockControllers()
            undo.unlock()

    def _make(self, deck, after_index, options):
        pages = self._document.getDrawPages()
        per_slide = options.pictures_per_slide
        groups = [deck.items[n:n + per_slide] for n in range(0, len(deck.items), per_slide)]
        size = None  # every slide of a document has the same size
        count = 0
        for group in groups:
            page = pages.insertNewByIndex(after_index + count)
            count += 1
            size = size or (page.Width, page.Height)
            self._fill(page, size, group, per_slide, deck.display_title, deck.display_metadata)
            yield page
        if options.sources and size is not None:
            plan = sources_layout.plan_sources(*size, deck.source_lines())
            for n, lines in enumerate(plan.pages):
                page = pages.insertNewByIndex(after_index + count)
                count += 1
                self._fill_sources(page, plan, lines, sources_layout.CONTINUED_TITLE if n else sources_layout.TITLE)
                yield page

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

    def _fill(self, page, size, items, per_slide, display_title, display_metadata):
        title_shape = shapes.prepare(page, display_title)
        title = layout.slide_title([item.title for item in items], size[0]) if display_title else None
        captions = [item.metadata_lines() if display_metadata else [] for item in items]
        plan = layout.plan(*size, title, captions, per_slide)
        if title_shape is not None:
            shapes.set_title(title_shape, plan.title, plan.title_fit, title)
        # A caption of one line is centred under its picture, unless another
        # caption of the slide has several lines: those are ranged left.
        adjust = LEFT if any(len(lines) > 1 for lines in captions) else CENTER
        for number, (item, lines, cell) in enumerate(zip(items, captions, plan.cells), 1):
            self._fill_cell(page, number, item, lines, cell, adjust, display_metadata)
        notes = speaker_notes(items, display_metadata)
        if notes:
            shapes.write_notes(self._document, page, notes)

    def _fill_cell(self, page, number, item, lines, cell, caption_adjust, display_metadata):
        picture = self._load_picture(item.picture) if item.is_picture else None
        if picture is not None:
            graphic, size = picture
            shape = self._document.createInstance("com.sun.star.drawing.GraphicObjectShape")
            shape.Graphic = graphic
            page.add(shape)
            shapes.place(shape, layout.fit_picture(cell.body, size.Width, size.Height))
            shapes.set_properties(shape, Name=PICTURE_NAME.format(number), Title=item.title,
                                  Description=alternative_text(item, display_metadata))
        else:
            note = [object_note(item)]
            fit = layout.fit_text(note, cell.body[2], cell.body[3], layout.NOTE_POINTS)
            shapes.add_text(self._document, page, NOTE_NAME.format(number), cell.body, note, fit, CENTER, MIDDLE)
        if cell.caption is not None:
            shapes.add_text(self._document, page, CAPTION_NAME.format(number), cell.caption, lines,
                            cell.caption_fit, caption_adjust, TOP)

    def _fill_sources(self, page, plan, lines, title):
        title_shape = shapes.prepare(page, True)
        shapes.set_title(title_shape, plan.title, plan.title_fit, title)
        fit = layout.TextFit(plan.points, layout.wrapped_line_count(lines, plan.points, plan.text[2]))
        shapes.add_text(self._document, page, SOURCES_NAME, plan.text, lines, fit, LEFT, TOP)
