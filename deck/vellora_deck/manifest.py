"""What a macro would place on its slides, read from a vellora-import folder."""

import json
import os
from dataclasses import dataclass, field

# An import made without the deck's pictures (vellora-import without --deck
# or --slide-pictures) shows an object itself when its media type (the
# file's extension, as the plug-in reports it) is one every presentation
# program shows; an object of another picture type gets a line saying no
# picture was made of it, anything else one that says what it is.
SHOWN_EVERYWHERE = frozenset({"JPG", "JPEG", "JPE", "PNG", "GIF", "BMP"})
OTHER_PICTURE_TYPES = frozenset({"TIF", "TIFF", "WEBP", "JP2", "J2K", "JPF", "JPX", "J2C"})
NO_SLIDE_PICTURE = "No picture was made of it for the slides: {} ({})"
SOURCE_DASH = " — "


@dataclass
class Item:
    """An item, or a page of a compound object: one picture's place."""
    title: str
    path: str | None          # absolute path of the object file; None when it was not downloaded
    media_type: str
    metadata: list = field(default_factory=list)  # (name, value) pairs
    collection: str = ""
    picture: str | None = None  # absolute path of the picture the slide shows; None: a line instead
    note: str = ""              # that line, when the import says why there is no picture

    @property
    def file_name(self):
        return os.path.basename(self.path) if self.path else ""

    @property
    def is_picture(self):
        return self.picture is not None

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
    slide_size: tuple | None = None  # (width, height) in 1/100 mm the pictures were made for; None: any

    def source_lines(self):
        return [item.source_line(self.server) for item in self.items]


def media_type_of(relative_path):
    return os.path.splitext(relative_path or "")[1].lstrip(".").upper()


def _absolute(folder, relative):
    return os.path.abspath(os.path.join(folder, relative)) if relative else None


def _pairs(metadata):
    return [(str(f.get("name", "")), str(f.get("value", ""))) for f in metadata or []]


def _item(folder, entry, media_type, collection, slide_pictures):
    """One picture's place: with the deck's pictures, the one made for it
    (or its line); without them, the object where every program shows it."""
    path = _absolute(folder, entry.get("file"))
    item = Item(str(entry.get("title", "")), path, media_type, _pairs(entry.get("metadata")), collection)
    if path is None:
        return item
    if slide_pictures:
        item.picture = _absolute(folder, entry.get("slidePicture"))
        item.note = str(entry.get("slidePictureNote") or "")
    elif media_type.upper() in SHOWN_EVERYWHERE:
        item.picture = path
    elif media_type.upper() in OTHER_PICTURE_TYPES:
        item.note = NO_SLIDE_PICTURE.format(item.file_name, media_type)
    return item


def read_import(folder):
    """The displayed items in host order; a compound item gives its
    displayed pages instead, each an item of its own."""
    with open(os.path.join(folder, "manifest.json"), encoding="utf-8") as stream:
        manifest = json.load(stream)
    made = manifest.get("slidePictures")
    slide_pictures = isinstance(made, dict)
    items = []
    for entry in manifest.get("items", []):
        collection = str(entry.get("collection", ""))
        pages = entry.get("pages") or []
        if pages:
            for page in pages:
                items.append(_item(folder, page, media_type_of(page.get("file")), collection, slide_pictures))
        else:
            items.append(_item(folder, entry, str(entry.get("mediaType", "")), collection, slide_pictures))
    size = made.get("slideSize") if slide_pictures else None
    slide_size = tuple(int(side) for side in size) if isinstance(size, list) and len(size) == 2 else None
    return Deck(bool(manifest.get("displayTitle", True)), bool(manifest.get("displayMetadata", True)), items,
                str(manifest.get("server", "")), slide_size)
