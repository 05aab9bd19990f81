"""What a macro would place on its slides, read from a vellora-import folder."""

import json
import os
from dataclasses import dataclass, field

# Media types (the object file's extension, as the plug-in reports it) that
# are shown as pictures; anything else gets a line that says what it is.
PICTURE_TYPES = frozenset({"JPG", "JPEG", "JPE", "PNG", "GIF", "BMP", "TIF", "TIFF", "WEBP"})
SOURCE_DASH = " — "


@dataclass
class Item:
    """An item, or a page of a compound object: one picture's place."""
    title: str
    path: str | None          # absolute path of the object file; None when it was not downloaded
    media_type: str
    metadata: list = field(default_factory=list)  # (name, value) pairs
    collection: str = ""

    @property
    def file_name(self):
        return os.path.basename(self.path) if self.path else ""

    @property
    def is_picture(self):
        return self.path is not None and self.media_type.upper() in PICTURE_TYPES

    def metadata_lines(self):
        return [f"{name}: {value}" for name, value in self.metadata]

    def source_line(self, server):
        """"Title — metadata values, Collection, server": the values that say
        more than the title, then where the item comes from."""
        values = [v for _, v in self.metadata if v.strip() and v.strip() != self.title.strip()]
        where = [w for w in (self.collection, server) if w]
        details = ", ".join(values + where)
        return f"{self.title}{SOURCE_DASH}{details}" if details else self.title


@dataclass
class Deck:
    display_title: bool
    display_metadata: bool
    items: list
    server: str = ""

    def source_lines(self):
        return [item.source_line(self.server) for item in self.items]


def media_type_of(relative_path):
    return os.path.splitext(relative_path or "")[1].lstrip(".").upper()


def _absolute(folder, relative):
    return os.path.abspath(os.path.join(folder, relative)) if relative else None


def _pairs(metadata):
    return [(str(f.get("name", "")), str(f.get("value", ""))) for f in metadata or []]


def read_import(folder):
    """The displayed items in host order; a compound item gives its
    displayed pages instead, each an item of its own."""
    with open(os.path.join(folder, "manifest.json"), encoding="utf-8") as stream:
        manifest = json.load(stream)
    items = []
    for entry in manifest.get("items", []):
        collection = str(entry.get("collection", ""))
        pages = entry.get("pages") or []
        if pages:
            for page in pages:
                items.append(Item(str(page.get("title", "")), _absolute(folder, page.get("file")),
                                  media_type_of(page.get("file")), _pairs(page.get("metadata")), collection))
        else:
            items.append(Item(str(entry.get("title", "")), _absolute(folder, entry.get("file")),
                              str(entry.get("mediaType", "")), _pairs(entry.get("metadata")), collection))
    return Deck(bool(manifest.get("displayTitle", True)), bool(manifest.get("displayMetadata", True)), items,
                str(manifest.get("server", "")))
