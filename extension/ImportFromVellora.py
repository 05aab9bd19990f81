# The extension's component: Import from Vellora… in Impress's Insert menu
# and on its toolbar. The work is done in pythonpath/vellora_impress.py.

import unohelper
from com.sun.star.awt.MessageBoxType import ERRORBOX
from com.sun.star.task import XJobExecutor

import vellora_impress

IMPLEMENTATION = "org.vellora.impress.ImportFromVellora"
TITLE = "Import from Vellora"


class ImportFromVellora(unohelper.Base, XJobExecutor):
    running = False  # one wizard at a time: the menu stays live while it runs

    def __init__(self, context):
        self.context = context

    def trigger(self, argument):
        if ImportFromVellora.running:
            return
        desktop = self.context.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", self.context)
        document = desktop.getCurrentComponent()
        if document is None or not document.supportsService("com.sun.star.presentation.PresentationDocument"):
            return
        ImportFromVellora.running = True
        try:
            program = vellora_impress.find_program(self.context)
            if program is None:
                raise vellora_impress.ImportFailed(
                    "vellora-import was not found: install it, or name it on the options page "
                    "(Tools > Options > LibreOffice Impress > Vellora Import).")
            vellora_impress.import_into(self.context, document, program)
        except vellora_impress.ImportFailed as error:
            self._show(document, str(error))
        finally:
            ImportFromVellora.running = False

    def _show(self, document, text):
        window = document.getCurrentController().getFrame().getContainerWindow()
        toolkit = window.getToolkit()
        box = toolkit.createMessageBox(window, ERRORBOX, 1, TITLE, text)  # 1: an OK button
        box.execute()
        box.dispose()


g_ImplementationHelper = unohelper.ImplementationHelper()
g_ImplementationHelper.addImplementation(ImportFromVellora, IMPLEMENTATION, ("com.sun.star.task.Job",))
