"""The Impress extension's Import from Vellora… against a headless Impress
with an open presentation, driven through its entry point with stand-ins for
vellora-import: one that writes a known import, one whose import lacks an
object, one that is cancelled (exit status 1). The built extension is
installed in that office, so that its options page, its options and its
toolbar are the office's."""

import json
import os
import shutil
import stat
import struct
import tempfile
import textwrap
import unittest
import urllib.parse

import deck_support
import uno
import unohelper
import vellora_impress
import vellora_options
from com.sun.star.beans import PropertyValue
from com.sun.star.task import XInteractionHandler
from com.sun.star.ucb import XCommandEnvironment, XProgressHandler
from ImportFromVellora import ImportFromVellora

SAMPLE_DATA = os.environ["VELLORA_SAMPLE_DATA"]
PICTURE = os.path.join(SAMPLE_DATA, "botanical/image/rosa-canina.png")
# What the stand-in gives as the picture made for the slide: smaller than the object.
SLIDE_PICTURE = os.path.join(SAMPLE_DATA, "botanical/thumbs/rosa-canina.png")

# A stand-in writes the manifest of a finished import into --out (it must
# not exist yet), records its arguments and where its settings would live
# (its home and configuration folder), and exits with its status.
STAND_IN = textwrap.dedent("""\
    #!/usr/bin/python3
    import json, os, shutil, sys
    out = sys.argv[sys.argv.index("--out") + 1]
    with open({record!r}, "w") as stream:
        json.dump([sys.argv[1:], os.path.exists(out),
                   [os.environ.get("HOME"), os.environ.get("XDG_CONFIG_HOME")]], stream)
    if {status} == 1:
        sys.exit(1)
    os.makedirs(os.path.join(out, "objects"))
    shutil.copy({picture!r}, os.path.join(out, "objects", "rosa.png"))
    items = [{{"title": "Rosa canina", "file": "objects/rosa.png", "mediaType": "PNG",
               "metadata": [{{"name": "Title", "value": "Rosa canina"}}], "pages": []}},
             {{"title": "Digitalis", "file": {second_file}, "mediaType": "PNG",
               "metadata": [{{"name": "Title", "value": "Digitalis"}}], "pages": []}}]
    manifest = {{"finished": True, "displayTitle": True, "displayMetadata": True, "items": items}}
    if "--slide-pictures" in sys.argv:
        # The pictures made for the slides, as vellora-import names them.
        os.makedirs(os.path.join(out, "slide-pictures"))
        shutil.copy({slide_picture!r}, os.path.join(out, "slide-pictures", "rosa.png"))
        for item in items:
            if item["file"]:
                item["slidePicture"] = "slide-pictures/rosa.png"
        manifest["slidePictures"] = {{}}
    with open(os.path.join(out, "manifest.json"), "w") as stream:
        json.dump(manifest, stream)
    sys.exit({status})
    """)

IMPRESS_OXT = os.environ["VELLORA_IMPRESS_OXT"]
OPTIONS_LEAF = "/org.openoffice.Office.OptionsDialog/Nodes/Impress/Leaves/org.vellora.impress.Options"
TOOLBAR_STATES = "/org.openoffice.Office.UI.ImpressWindowState/UIElements/States"
TOOLBAR = "private:resource/toolbar/addon_org.vellora.impress"
IMPORT_IMAGES = "/org.openoffice.Office.Addons/AddonUI/Images/org.vellora.impress.import/UserDefinedImages"

CASES = [  # stand-in's exit status, current slide (0-based), titles afterwards
    (0, 1, ["S1", "S2", "Rosa canina", "Digitalis", "Sources", "S3"]),
    (0, 2, ["S1", "S2", "S3", "Rosa canina", "Digitalis", "Sources"]),
    (3, 0, ["S1", "Rosa canina", "Digitalis", "Sources", "S2", "S3"]),
    (1, 1, ["S1", "S2", "S3"]),
]


class Approving(unohelper.Base, XCommandEnvironment, XInteractionHandler, XProgressHandler):
    """Says yes to what installing an extension asks, as `unopkg add` does."""

    def getInteractionHandler(self):
        return self

    def getProgressHandler(self):
        return self

    def handle(self, request):
        approve = uno.getTypeByName("com.sun.star.task.XInteractionApprove")
        for continuation in request.getContinuations():
            if continuation.queryInterface(approve):
                continuation.select()
                return

    def push(self, status):
        pass

    def update(self, status):
        pass

    def pop(self):
        pass


def png_size(path):
    with open(path, "rb") as stream:
        header = stream.read(24)
    return struct.unpack(">II", header[16:24]) if header[:8] == b"\x89PNG\r\n\x1a\n" else None


class ImpressExtensionTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="tst_impress_extension-")
        # The user's configuration folder, which the program must be left to use.
        os.environ["XDG_CONFIG_HOME"] = os.path.join(cls.work, "config")
        cls.office = deck_support.start_office().__enter__()
        manager = cls.office.context.getValueByName("/singletons/com.sun.star.deployment.ExtensionManager")
        manager.addExtension(uno.systemPathToFileUrl(IMPRESS_OXT), (), "user", None, Approving())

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
            stream.write(STAND_IN.format(record=record, status=status, picture=PICTURE, slide_picture=SLIDE_PICTURE,
                                         second_file=repr(second) if second else "None"))
        os.chmod(program, stat.S_IRWXU)
        return program, record

    def presentation(self, current, hidden=True, size=None):
        """A presentation of three titled slides, the one at `current` shown;
        its slides `size` (1/100 mm) when given."""
        document = self.office.new_presentation(hidden)
        self.addCleanup(document.close, True)
        pages = document.getDrawPages()
        if size:
            pages.getByIndex(0).Width, pages.getByIndex(0).Height = size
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

    def configuration(self, path):
        provider = self.office.context.ServiceManager.createInstanceWithContext(
            "com.sun.star.configuration.ConfigurationProvider", self.office.context)
        return provider.createInstanceWithArguments("com.sun.star.configuration.ConfigurationAccess",
                                                    (PropertyValue(Name="nodepath", Value=path),))

    def installed_path(self, url):
        """The file a vnd.sun.star.expand URL of the installed extension names."""
        expander = self.office.context.getValueByName("/singletons/com.sun.star.util.theMacroExpander")
        prefix = "vnd.sun.star.expand:"
        self.assertTrue(url.startswith(prefix), url)
        return uno.fileUrlToSystemPath(expander.expandMacros(urllib.parse.unquote(url[len(prefix):])))

    def options_page(self, document):
        """The extension's options page as the options dialog makes it: the
        dialog of its leaf, with the leaf's handler, in the document's window."""
        leaf = self.configuration(OPTIONS_LEAF)
        manager = self.office.context.ServiceManager
        handler = manager.createInstanceWithContext(leaf.getByName("EventHandlerService"), self.office.context)
        provider = manager.createInstanceWithContext("com.sun.star.awt.ContainerWindowProvider", self.office.context)
        window = document.getCurrentController().getFrame().getContainerWindow()
        page = provider.createContainerWindow(leaf.getByName("OptionsPage"), "", window, handler)
        self.addCleanup(page.dispose)
        return page, handler

    @staticmethod
    def shown(page):
        return ([page.getControl(n).getState() for n in ("OnePicture", "TwoPictures", "FourPictures")],
                page.getControl("SourcesSlide").getState(), page.getControl("Program").getText(),
                page.getControl("Resolution").getSelectedItem())

    def test_slides_go_after_the_current_slide(self):
        for status, current, titles in CASES:
            with self.subTest(status=status, current=current):
                document = self.presentation(current)
                program, record = self.stand_in(status)
                inserted = vellora_impress.import_into(self.office.context, document, program)
                self.assertEqual(inserted, len(titles) - 3)
                self.assertEqual(self.titles(document), titles)
                with open(record, encoding="utf-8") as stream:
                    arguments, existed, settings = json.load(stream)
                # A fresh private folder, removed again once the slides are in;
                # the user's own settings (no --settings, no --sample, the
                # same home and configuration folder), so the servers typed
                # are offered again next time; no closing box; the pictures
                # made for these slides, as the options ask for them.
                self.assertEqual(arguments[0], "--out")
                self.assertEqual(arguments[2:], ["--no-closing-message", "--slide-pictures", "--pictures-per-slide", "1",
                                                 "--picture-resolution", "220", "--slide-size", "28000x15750"])
                self.assertFalse(existed)
                self.assertFalse(os.path.exists(os.path.dirname(arguments[1])))
                self.assertEqual(settings, [os.environ["HOME"], os.path.join(self.work, "config")])

    def test_the_inserted_slides_hold_the_pictures_made_for_them_and_notes(self):
        # Slides of 4:3: the pictures are made for them.
        document = self.presentation(0, size=(25400, 19050))
        program, record = self.stand_in(3)
        vellora_impress.import_into(self.office.context, document, program)
        with open(record, encoding="utf-8") as stream:
            arguments = json.load(stream)[0]
        self.assertEqual(arguments[arguments.index("--slide-size") + 1], "25400x19050")
        slides = deck_support.read_slides(document)
        self.assertEqual([(s.pictures, s.notes) for s in slides[1:3]],
                         [(1, "Title: Rosa canina"), (0, "Title: Digitalis")])
        self.assertEqual(slides[2].texts["Object note 1"], "This object could not be downloaded.")
        self.assertEqual(document.getCurrentController().getCurrentPage().Number, 2)
        # The picture made for the slide, not the object.
        page = document.getDrawPages().getByIndex(1)
        picture = next(shape for shape in (page.getByIndex(n) for n in range(page.getCount()))
                       if shape.Name == "Picture 1")
        self.assertEqual((picture.Graphic.SizePixel.Width, picture.Graphic.SizePixel.Height), (48, 36))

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


    def test_the_extension_names_its_options_page_toolbar_and_icon(self):
        leaf = self.configuration(OPTIONS_LEAF)
        self.assertEqual(leaf.getByName("Label"), "Vellora Import")
        self.assertEqual(leaf.getByName("Id"), "org.vellora.impress")  # the Extension Manager's Options button
        self.assertTrue(os.path.isfile(self.installed_path(leaf.getByName("OptionsPage"))))
        toolbar = self.configuration(TOOLBAR_STATES).getByName(TOOLBAR)
        self.assertEqual((toolbar.getByName("UIName"), toolbar.getByName("Docked")), ("Vellora", True))
        images = self.configuration(IMPORT_IMAGES)
        self.assertEqual(png_size(self.installed_path(images.getByName("ImageSmallURL"))), (16, 16))
        self.assertEqual(png_size(self.installed_path(images.getByName("ImageBigURL"))), (26, 26))

    def test_the_options_page_shows_and_stores_the_options_the_next_import_uses(self):
        self.addCleanup(vellora_options.write, self.office.context, vellora_options.Options())
        document = self.presentation(0, hidden=False)
        page, handler = self.options_page(document)
        handler.callHandlerMethod(page, "initialize", "external_event")
        self.assertEqual(self.shown(page), ([True, False, False], 1, "", "220 ppi (recommended)"))

        program, record = self.stand_in(0, name="my-vellora-import")
        page.getControl("TwoPictures").setState(True)
        page.getControl("SourcesSlide").setState(0)
        page.getControl("Program").setText(program)
        page.getControl("Resolution").selectItem("Full resolution (the server's files)", True)
        handler.callHandlerMethod(page, "ok", "external_event")
        settings = self.configuration(vellora_options.SETTINGS)
        self.assertEqual([settings.getByName(n) for n in ("Program", "PicturesPerSlide", "SourcesSlide",
                                                          "PictureResolution")],
                         [program, 2, False, 0])
        # Reset shows what is stored, not what was changed since.
        page.getControl("FourPictures").setState(True)
        page.getControl("Resolution").selectItem("96 ppi", True)
        handler.callHandlerMethod(page, "back", "external_event")
        self.assertEqual(self.shown(page), ([False, True, False], 0, program, "Full resolution (the server's files)"))

        # The next import runs that program, two pictures a slide at full
        # resolution and no sources slide.
        ImportFromVellora(self.office.context).trigger("import")
        with open(record, encoding="utf-8") as stream:
            arguments = json.load(stream)[0]
        self.assertEqual(arguments[3:7], ["--slide-pictures", "--pictures-per-slide", "2", "--full-resolution"])
        slides = deck_support.read_slides(document)
        self.assertEqual([(s.title, s.pictures) for s in slides],
                         [("S1", 0), ("Rosa canina · Digitalis", 2), ("S2", 0), ("S3", 0)])


if __name__ == "__main__":
    unittest.main()
