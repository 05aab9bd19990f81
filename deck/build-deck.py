#!/usr/bin/python3
"""Builds a presentation from a vellora-import folder with a private headless
LibreOffice:

    build-deck.py IMPORT_FOLDER DECK_FILE

DECK_FILE ends in .pptx, .odp or .pdf. $VELLORA_SOFFICE names the soffice
program to use (default: soffice on the PATH). Exit status: 0 written,
2 usage error, 4 LibreOffice or its Python-UNO bridge is not installed,
5 the deck could not be built. SIGTERM and Ctrl-C end LibreOffice and
write nothing.
"""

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


def fail(status, message):
    print(f"build-deck: {message}", file=sys.stderr)
    return status


def build(folder, deck_path):
    try:
        from vellora_deck import office
    except ImportError:
        return fail(EXIT_NO_OFFICE, "LibreOffice's Python-UNO bridge (python3-uno) is not installed.")
    from vellora_deck.manifest import read_import
    from vellora_deck.slides import SlideMaker

    soffice = office.find_soffice()
    if soffice is None:
        return fail(EXIT_NO_OFFICE, "LibreOffice is not installed: no soffice program "
                    + (f"at {os.environ['VELLORA_SOFFICE']}." if os.environ.get("VELLORA_SOFFICE") else "on the PATH."))
    try:
        deck = read_import(folder)
    except (OSError, ValueError) as error:
        return fail(EXIT_FAILED, f"cannot read {os.path.join(folder, 'manifest.json')}: {error}")
    try:
        with office.Office(soffice) as lo:
            document = lo.new_presentation()
            try:
                pages = document.getDrawPages()
                blank = pages.getByIndex(0)
                if SlideMaker(lo.context, document).insert(deck, 0) > 0:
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
    if len(arguments) != 2 or os.path.splitext(arguments[1])[1].lower() not in DECK_FORMATS:
        return fail(EXIT_USAGE, "usage: build-deck.py IMPORT_FOLDER DECK_FILE (.pptx, .odp or .pdf)")
    # SIGTERM ends the run as Ctrl-C does: through the clean-up that ends LibreOffice.
    interruption.install()
    try:
        status = build(*arguments)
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
