# The extension's options page (dialogs/OptionsPage.xdl) under Tools >
# Options > LibreOffice Impress: shows the options when the page opens or
# Reset is pressed, stores what it shows on OK, and chooses the program.

import os

import uno
import unohelper
from com.sun.star.awt import XContainerWindowEventHandler
from com.sun.star.ui.dialogs.TemplateDescription import FILEOPEN_SIMPLE

import vellora_options

IMPLEMENTATION = "org.vellora.impress.OptionsPage"
# The radio buttons of the pictures a slide shows.
PICTURE_BUTTONS = {1: "OnePicture", 2: "TwoPictures", 4: "FourPictures"}
# The resolutions of the list's entries, in their order.
RESOLUTION_ENTRIES = vellora_options.RESOLUTIONS + (vellora_options.FULL_RESOLUTION,)


class OptionsPage(unohelper.Base, XContainerWindowEventHandler):
    def __init__(self, context):
        self.context = context

    def callHandlerMethod(self, window, event, method):
        if method == "external_event":
            if event == "ok":
                vellora_options.write(self.context, self.shown(window))
            elif event in ("initialize", "back"):
                self.show(window, vellora_options.read(self.context))
            return True
        if method == "chooseProgram":
            self.choose_program(window)
            return True
        return False

    def getSupportedMethodNames(self):
        return ("external_event", "chooseProgram")

    @staticmethod
    def show(window, options):
        for count, name in PICTURE_BUTTONS.items():
            window.getControl(name).setState(count == options.pictures_per_slide)
        window.getControl("SourcesSlide").setState(1 if options.sources else 0)
        window.getControl("Program").setText(options.program)
        window.getControl("Resolution").selectItemPos(RESOLUTION_ENTRIES.index(options.picture_resolution), True)

    @staticmethod
    def shown(window):
        count = next((n for n, name in PICTURE_BUTTONS.items() if window.getControl(name).getState()), 1)
        entry = window.getControl("Resolution").getSelectedItemPos()
        resolution = RESOLUTION_ENTRIES[entry] if 0 <= entry < len(RESOLUTION_ENTRIES) else \
            vellora_options.DEFAULT_RESOLUTION
        return vellora_options.Options(window.getControl("Program").getText().strip(), count,
                                       window.getControl("SourcesSlide").getState() == 1, resolution)

    def choose_program(self, window):
        picker = self.context.ServiceManager.createInstanceWithArgumentsAndContext(
            "com.sun.star.ui.dialogs.FilePicker", (FILEOPEN_SIMPLE,), self.context)
        picker.setTitle("vellora-import to run")
        folder = os.path.dirname(window.getControl("Program").getText().strip())
        if os.path.isdir(folder):
            picker.setDisplayDirectory(uno.systemPathToFileUrl(folder))
        if picker.execute() == 1:  # OK
            window.getControl("Program").setText(uno.fileUrlToSystemPath(picker.getSelectedFiles()[0]))


g_ImplementationHelper = unohelper.ImplementationHelper()
g_ImplementationHelper.addImplementation(OptionsPage, IMPLEMENTATION, (IMPLEMENTATION,))
