"""The extension's options (VelloraImport.xcs), read for an import and
written by the options page."""

from dataclasses import dataclass

from com.sun.star.beans import PropertyValue

from vellora_deck.layout import GRIDS
from vellora_deck.slides import SlideOptions

SETTINGS = "/org.vellora.impress.Settings/Import"
# The resolutions of the pictures, in pixels per inch of their place on the
# slide; FULL_RESOLUTION keeps the server's files where they can be shown.
RESOLUTIONS = (96, 150, 220, 330)
DEFAULT_RESOLUTION = 220
FULL_RESOLUTION = 0


@dataclass
class Options:
    program: str = ""           # empty: the installed vellora-import, else the one on the PATH
    pictures_per_slide: int = 1
    sources: bool = True
    picture_resolution: int = DEFAULT_RESOLUTION  # one of RESOLUTIONS, or FULL_RESOLUTION

    def picture_arguments(self):
        """How vellora-import makes the pictures for these slides."""
        if self.picture_resolution == FULL_RESOLUTION:
            return ["--pictures-per-slide", str(self.pictures_per_slide), "--full-resolution"]
        return ["--pictures-per-slide", str(self.pictures_per_slide),
                "--picture-resolution", str(self.picture_resolution)]

    def slide_options(self):
        return SlideOptions(self.pictures_per_slide, self.sources)


def _access(context, service):
    provider = context.ServiceManager.createInstanceWithContext(
        "com.sun.star.configuration.ConfigurationProvider", context)
    return provider.createInstanceWithArguments(service, (PropertyValue(Name="nodepath", Value=SETTINGS),))


def read(context):
    """The options; the defaults where they cannot be read, 1 picture a
    slide for a number the slides have no grid for, and the default
    resolution for one vellora-import does not make."""
    try:
        access = _access(context, "com.sun.star.configuration.ConfigurationAccess")
        options = Options(access.getByName("Program") or "", access.getByName("PicturesPerSlide"),
                          bool(access.getByName("SourcesSlide")), access.getByName("PictureResolution"))
    except Exception:
        return Options()
    if options.pictures_per_slide not in GRIDS:
        options.pictures_per_slide = 1
    if options.picture_resolution not in RESOLUTIONS + (FULL_RESOLUTION,):
        options.picture_resolution = DEFAULT_RESOLUTION
    return options


def write(context, options):
    access = _access(context, "com.sun.star.configuration.ConfigurationUpdateAccess")
    access.replaceByName("Program", options.program)
    access.replaceByName("PicturesPerSlide", options.pictures_per_slide)
    access.replaceByName("SourcesSlide", options.sources)
    access.replaceByName("PictureResolution", options.picture_resolution)
    access.commitChanges()
