"""Run by the package test as an ordinary user with a fresh home, after the
package is installed: starts the installed LibreOffice Impress headless on a
fresh profile, as a new user would, and checks through UNO that the
extension is there for this user without a step of theirs, that its menu
entry is merged into Impress's Insert menu, that its command can be
dispatched in a presentation's window, and that it finds the installed
vellora-import without any option. Prints one line per check; exits non-zero
at the first that fails."""

import sys

import uno

from vellora_deck import office

EXTENSION = "org.vellora.impress"
EXTENSION_FOLDER = "/usr/lib/libreoffice/share/extensions/vellora-impress"
COMMAND = "service:org.vellora.impress.ImportFromVellora?import"  # what the menu entry dispatches
PROGRAM = "/usr/bin/vellora-import"


def check(what, found, expected):
    if found != expected:
        print(f"FAILED {what}: {found!r}, expected {expected!r}")
        sys.exit(1)
    print(f"ok {what}: {found!r}")


def main():
    with office.Office(office.find_soffice(), bundled_extensions=True) as impress:
        context = impress.context
        extensions = context.getValueByName("/singletons/com.sun.star.deployment.ExtensionManager")
        bundled = [package.getIdentifier().Value
                   for package in extensions.getDeployedExtensions("bundled", None, None)]
        check("the extension is among the bundled extensions", EXTENSION in bundled, True)
        location = context.getValueByName("/singletons/com.sun.star.deployment.PackageInformationProvider")
        check("it lies in LibreOffice's extensions folder",
              uno.fileUrlToSystemPath(location.getPackageLocation(EXTENSION)), EXTENSION_FOLDER)

        provider = context.ServiceManager.createInstanceWithContext(
            "com.sun.star.configuration.ConfigurationProvider", context)
        from com.sun.star.beans import PropertyValue
        merging = provider.createInstanceWithArguments(
            "com.sun.star.configuration.ConfigurationAccess",
            (PropertyValue(Name="nodepath", Value="/org.openoffice.Office.Addons/AddonUI/OfficeMenuBarMerging"),))
        entry = merging.getByName(EXTENSION).getByName("Import")
        check("its menu entry goes into the Insert menu", entry.MergePoint, ".uno:InsertMenu\\.uno:InsertGraphic")
        check("under the title", entry.MenuItems.getByName("m1").Title, "Import from Vellora…")

        # The command's component loads from the installed folder.
        component = context.ServiceManager.createInstanceWithContext("org.vellora.impress.ImportFromVellora", context)
        check("its component loads", component is not None and hasattr(component, "trigger"), True)

        document = impress.new_presentation(hidden=True)
        try:
            frame = document.getCurrentController().getFrame()
            transformer = context.ServiceManager.createInstanceWithContext(
                "com.sun.star.util.URLTransformer", context)
            url = uno.createUnoStruct("com.sun.star.util.URL")
            url.Complete = COMMAND
            _, url = transformer.parseStrict(url)
            check("its command can be dispatched in a presentation", frame.queryDispatch(url, "_self", 0) is not None,
                  True)
        finally:
            document.close(True)

        sys.path.insert(0, EXTENSION_FOLDER + "/pythonpath")
        import vellora_impress
        check("it runs the installed program", vellora_impress.find_program(context), PROGRAM)


if __name__ == "__main__":
    main()
