"""Ctrl-C and SIGTERM while the deck is built.

The handler raises KeyboardInterrupt, so the run ends through the clean-up
that ends LibreOffice. The exception can be lost, though: raised while the
office bridge is inside a call, it may come out as a UNO error, or not at
all. So the handler also leaves a mark, which the deck's last step, putting
the file in its place, looks at, and which the builder checks before it says
the deck was written."""

import os
import signal

_interrupted = False
_placed = None


def _handler(signum, frame):
    global _interrupted
    _interrupted = True
    raise KeyboardInterrupt


def install():
    signal.signal(signal.SIGINT, _handler)
    signal.signal(signal.SIGTERM, _handler)


def interrupted():
    return _interrupted


def place(partial, path):
    """Renames the finished file into its place, unless the run was
    interrupted; no signal can come between the check and the rename."""
    global _placed
    stops = {signal.SIGINT, signal.SIGTERM}
    previous = signal.pthread_sigmask(signal.SIG_BLOCK, stops)
    try:
        if _interrupted:
            raise KeyboardInterrupt
        os.replace(partial, path)
        _placed = path
    finally:
        signal.pthread_sigmask(signal.SIG_SETMASK, previous)


def discard_placed():
    """An interrupted run leaves no deck, even one it had finished."""
    global _placed
    if _placed is not None and os.path.exists(_placed):
        os.remove(_placed)
    _placed = None
