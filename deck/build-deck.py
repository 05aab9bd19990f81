#!/usr/bin/python3
"""Builds a presentation from a vellora-import folder with a private headless
LibreOffice:

    build-deck.py [--pictures-per-slide 1|2|4] [--no-sources] IMPORT_FOLDER DECK_FILE

DECK_FILE ends in .pptx, .odp or .pdf. A slide shows 1 picture (the
default), 2 side by side or 4 in a grid; a list of the items' sources ends
the deck unless --no-sources. $VELLORA_SOFFICE names the soffice
program to use (default: soffice on the PATH). Exit status: 0 written,
2 usage error, 4 LibreOffice or its Python-UNO bridge is not installed,
5 the deck could not be built. SIGTERM and Ctrl-C end LibreOffice and
write nothing.
"""

import argparse
import os
import signal
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from vellora_deck import interruption  # noqa: E402 (found through the path above)

EXIT_WRITTEN = 0
EXIT_USAGE = 2
EXIT_NO_OFFICE = 4
EXIT_FAILED = 5
DECK_FORMATS = (".pptx", ".odp", ".pdf")
# Slides made in one call into the office: a signal is seen between two.
SLIDES_A_BATCH = 50


def fail(status, message):
    print(f"build-deck: {message}", file=sys.stderr)
    return status


class UsageError(Exception):
    pass


class ArgumentParser(argparse.ArgumentParser):
    def error(self, message):
        raise UsageError(message)


def parse(arguments):
    parser = ArgumentParser(prog="build-deck.py", add_help=False)
    parser.add_argument("--pictures-per-slide", type=int, choices=(1, 2, 4), default=1)
    parser.add_argument("--no-sources", action="store_true")
    parser.add_argument("folder")
    parser.add_argument("deck")
    parsed = parser.parse_args(arguments)
    if os.path.splitext(parsed.deck)[1].lower() not in DECK_FORMATS:
        raise UsageError(f"the deck must end in .pptx, .odp or .pdf: {parsed.deck}")
    return parsed


def make_slides(lo, document, folder, pictures_per_slide, sources):
    """Makes the slides after the first one, inside the office's process, a
    batch at a time; returns how many it made."""
    from com.sun.star.beans import NamedValue
    from vellora_deck import slide_job

    job = lo.in_process("vellora_deck.slide_job", slide_job.IMPLEMENTATION)
    arguments = tuple(NamedValue(name, value) for name, value in (
        ("Document", document), ("ImportFolder", os.path.abspath(folder)), ("After", 0),
        ("PicturesPerSlide", pictures_per_slide), ("Sources", sources), ("Slides", SLIDES_A_BATCH)))
    made = 0
    while True:
        batch = job.execute(arguments)
        made += batch
        if batch < SLIDES_A_BATCH:
            return made


def build(folder, deck_path, pictures_per_slide, sources):
    try:
        from vellora_deck import office
    except ImportError:
        return fail(EXIT_NO_OFFICE, "LibreOffice's Python-UNO bridge (python3-uno) is not installed.")
    from vellora_deck import layout
    from vellora_deck.manifest import read_import

    soffice = office.find_soffice()
    if soffice is None:
        return fail(EXIT_NO_OFFICE, "LibreOffice is not installed: no soffice program "
                    + (f"at {os.environ['VELLORA_SOFFICE']}." if os.environ.get("VELLORA_SOFFICE") else "on the PATH."))
    try:
        # Read here as well as in the office: a manifest it cannot read is said plainly.
        slide_size = read_import(folder).slide_size or layout.SLIDE_SIZE
    except (OSError, ValueError) as error:
        return fail(EXIT_FAILED, f"cannot read {os.path.join(folder, 'manifest.json')}: {error}")
    try:
        with office.Office(soffice) as lo:
            document = lo.new_presentation()
            try:
                pages = document.getDrawPages()
                blank = pages.getByIndex(0)
                # The size the pictures were made for (every slide of a deck has it).
                blank.Width, blank.Height = slide_size
                if make_slides(lo, document, folder, pictures_per_slide, sources) > 0:
                    pages.remove(blank)
                office.store(document, deck_path)
            finally:
                document.close(True)
    except office.OfficeError as error:
        return fail(EXIT_FAILED, str(error))
    except Exception as error:  # a UNO exception: the office failed
        return fail(EXIT_FAILED, f"LibreOffice failed: {getattr(error, 'Message', '') or error!r}")
    return EXIT_WRITTEN


def main(arguments):
    try:
        parsed = parse(arguments)
    except UsageError as error:
        return fail(EXIT_USAGE, f"{error}\nusage: build-deck.py [--pictures-per-slide 1|2|4] [--no-sources] "
                                "IMPORT_FOLDER DECK_FILE (.pptx, .odp or .pdf)")
    # SIGTERM ends the run as Ctrl-C does: through the clean-up that ends LibreOffice.
    interruption.install()
    try:
        status = build(parsed.folder, parsed.deck, parsed.pictures_per_slide, not parsed.no_sources)
    except KeyboardInterrupt:
        status = EXIT_FAILED
    # LibreOffice has ended; a signal from here on waits until the run has.
    signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGINT, signal.SIGTERM})
    if interruption.interrupted():
        interruption.discard_placed()
        return fail(EXIT_FAILED, "interrupted; no deck was written.")
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
