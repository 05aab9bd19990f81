"""The slide builder inside LibreOffice's own process, for build-deck.py.

Made there through the office's Python loader (office.Office.in_process),
its calls into the office are plain function calls rather than round trips
over the pipe, which halves the office's work and takes the builder's own
share away. build-deck.py runs it a batch of slides at a time, so that a
signal to the builder is seen between two batches.
"""

import itertools

import unohelper
from com.sun.star.task import XJob

from .manifest import read_import
from .slides import SlideMaker, SlideOptions

IMPLEMENTATION = "org.vellora.deck.SlideJob"


class SlideJob(unohelper.Base, XJob):
    def __init__(self, context):
        self._context = context
        self._slides = None

    def execute(self, arguments):
        """Makes the next slides of the import, at most `Slides` of them,
        and returns how many it made: fewer when all are made. The first
        call names the Document, the ImportFolder, the slide to insert
        After (0-based), PicturesPerSlide and whether Sources end it."""
        named = {argument.Name: argument.Value for argument in arguments}
        if self._slides is None:
            options = SlideOptions(named["PicturesPerSlide"], named["Sources"])
            self._slides = SlideMaker(self._context, named["Document"]).make(
                read_import(named["ImportFolder"]), named["After"], options)
        return sum(1 for _ in itertools.islice(self._slides, named["Slides"]))


g_ImplementationHelper = unohelper.ImplementationHelper()
g_ImplementationHelper.addImplementation(SlideJob, IMPLEMENTATION, (IMPLEMENTATION,))
