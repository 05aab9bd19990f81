"""What a macro would place on its slides, read from a vellora-import folder."""

import json
import os
from dataclasses import dataclass, field

# Media types (the object file's extension, as the plug-in reports it) that
# are shown as pictures; anything else gets a slide that says what it is.
PICTURE_TYPES = frozenset({"JPG", "JPEG", "JPE", "PNG", "GIF", "BMP", "TIF", "TIFF", "WEBP"})


@dataclass
class Slide:
    title: str
    path: str | None          # absolute path of the object file; None when it was not downloaded
    media_type: str
    metadata: list = field(default_factory=list)  # (name, value) pairs

    @property
    def file_name(self):
        return os.path.basename(self.path) if self.path else ""

    @property
    def is_picture(self):
        return self.path is not None and self.media_type.upper() in PICTURE_TYPES

    def metadata_lines(self):
        return [f"{name}: {value}" for name, value in self.metadata]


@dataclass
class Deck:
    display_title: bool
    display_metadata: bool
    slides: list


def media_type_of(relative_path):
    return os.path.splitext(relative_path or "")[1].lstrip(".").upper()


def _absolute(folder, relative):
    return os.path.abspath(os.path.join(folder, relative)) if relative else None


def _pairs(metadata):
    return [(str(f.get("name", "")), str(f.get("value", ""))) for f in metadata or []]


def read_import(folder):
    """One slide per displayed item in host order; a compound item gives one
    slide per displayed page instead."""
    with open(os.path.join(folder, "manifest.json"), encoding="utf-8") as stream:
        manifest = json.load(stream)
    slides = []
    for item in manifest.get("items", []):
        pages = item.get("pages") or []
        if pages:
            for page in pages:
                slides.append(Slide(str(page.get("title", "")), _absolute(folder, page.get("file")),
                                    media_type_of(page.get("file")), _pairs(page.get("metadata"))))
        else:
            slides.append(Slide(str(item.get("title", "")), _absolute(folder, item.get("file")),
                                str(item.get("mediaType", "")), _pairs(item.get("metadata"))))
    return Deck(bool(manifest.get("displayTitle", True)), bool(manifest.get("displayMetadata", True)), slides)
