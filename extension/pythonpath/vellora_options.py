"""The extension's options (VelloraImport.xcs), read for an import and
written by the options page."""

from dataclasses import dataclass

from com.sun.star.beans import PropertyValue

from vellora_deck.layout import GRIDS
from vellora_deck.slides import SlideOptions

SETTINGS = "/org.vellora.impress.Settings/Import"


@dataclass
class Options:
    program: str = ""           # empty: the installed vellora-import, else the one on the PATH
    pictures_per_slide: int = 1
    sources: bool = True

    def slide_options(self):
        return SlideOptions(self.pictures_per_slide, self.sources)


def _access(context, service):
    provider = context.ServiceManager.createInstanceWithContext(
        "com.sun.star.configuration.ConfigurationProvider", context)
    return provider.createInstanceWithArguments(service, (PropertyValue(Name="nodepath", Value=SETTINGS),))


def read(context):
    """The options; the defaults where they cannot be read, and 1 picture
    a slide for a number the slides have no grid for."""
    try:
        access = _access(context, "com.sun.star.configuration.ConfigurationAccess")
        options = Options(access.getByName("Program") or "", access.getByName("PicturesPerSlide"),
                          bool(access.getByName("SourcesSlide")))
    except Exception:
        return Options()
    if options.pictures_per_slide not in GRIDS:
        options.pictures_per_slide = 1
    return options


def write(context, options):
    access = _access(context, "com.sun.star.configuration.ConfigurationUpdateAccess")
    access.replaceByName("Program", options.program)
    access.replaceByName("PicturesPerSlide", options.pictures_per_slide)
    access.replaceByName("SourcesSlide", options.sources)
    access.commitChanges()
