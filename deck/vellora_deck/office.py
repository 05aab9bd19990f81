"""A private headless LibreOffice: its own profile in a temporary folder and
a pipe named after this process, ended when done (also on failure)."""

import os
import secrets
import shutil
import signal
import subprocess
import tempfile
import time

import uno
from com.sun.star.beans import PropertyValue
from com.sun.star.connection import NoConnectException

from vellora_deck import interruption

# A fresh profile takes a few seconds to be made on the first start.
START_SECONDS = 120
EXIT_SECONDS = 30

FILTERS = {
    ".pptx": "Impress MS PowerPoint 2007 XML",
    ".odp": "impress8",
    ".pdf": "impress_pdf_Export",
}


class OfficeError(Exception):
    pass


def find_soffice():
    """The soffice program: $VELLORA_SOFFICE when set, else soffice on the PATH."""
    named = os.environ.get("VELLORA_SOFFICE")
    if named:
        return named if os.access(named, os.X_OK) and os.path.isfile(named) else None
    return shutil.which("soffice")


def _property(name, value):
    return PropertyValue(Name=name, Value=value)


class Office:
    def __init__(self, soffice):
        self._soffice = soffice
        self._profile = None
        self._process = None
        self.context = None
        self.desktop = None

    def __enter__(self):
        self._profile = tempfile.mkdtemp(prefix="vellora-office-")
        pipe = f"vellora-office-{os.getpid()}-{secrets.token_hex(6)}"
        # A process group of its own, so that ending it reaches every process
        # the start script makes. Ctrl-C and SIGTERM wait until the process is
        # known, so that it cannot be left running; it starts without that.
        stops = {signal.SIGINT, signal.SIGTERM}
        previous = signal.pthread_sigmask(signal.SIG_BLOCK, stops)
        try:
            self._process = subprocess.Popen(
                [self._soffice, "--headless", "--invisible", "--nologo", "--norestore", "--nodefault",
                 "--nolockcheck", "-env:UserInstallation=" + uno.systemPathToFileUrl(self._profile),
                 f"--accept=pipe,name={pipe};urp;StarOffice.ComponentContext"],
                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                start_new_session=True, preexec_fn=lambda: signal.pthread_sigmask(signal.SIG_UNBLOCK, stops))
        finally:
            signal.pthread_sigmask(signal.SIG_SETMASK, previous)
        try:
            self.context = self._connect(pipe)
            self.desktop = self.context.ServiceManager.createInstanceWithContext(
                "com.sun.star.frame.Desktop", self.context)
        except BaseException:
            self._end()
            raise
        return self

    def __exit__(self, *exc):
        self._end()
        return False

    def _connect(self, pipe):
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
        deadline = time.monotonic() + START_SECONDS
        while True:
            try:
                return resolver.resolve(f"uno:pipe,name={pipe};urp;StarOffice.ComponentContext")
            except NoConnectException:
                if self._process.poll() is not None:
                    raise OfficeError(f"LibreOffice ended at its start (exit status {self._process.returncode}).")
                if time.monotonic() > deadline:
                    raise OfficeError(f"LibreOffice did not answer within {START_SECONDS} seconds.")
                time.sleep(0.1)

    def _end(self):
        # A second Ctrl-C or SIGTERM (a terminal sends SIGINT to the whole
        # group, vellora-import then SIGTERM) waits until the office is gone.
        previous = signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGINT, signal.SIGTERM})
        try:
            self._end_office()
        finally:
            signal.pthread_sigmask(signal.SIG_SETMASK, previous)

    def _end_office(self):
        if self.desktop is not None:
            try:
                self.desktop.terminate()
            except Exception:
                pass  # the bridge goes down with the office
            self.desktop = None
        if self._process is not None:
            try:
                self._process.wait(timeout=EXIT_SECONDS if self.context is not None else 0)
            except subprocess.TimeoutExpired:
                pass
            if self._process.poll() is None:
                try:
                    os.killpg(self._process.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                self._process.wait()
            self._process = None
        self.context = None
        if self._profile is not None:
            shutil.rmtree(self._profile, ignore_errors=True)
            self._profile = None

    def new_presentation(self, hidden=True):
        return self.desktop.loadComponentFromURL("private:factory/simpress", "_blank", 0,
                                                 (_property("Hidden", hidden),))

    def open(self, path):
        document = self.desktop.loadComponentFromURL(uno.systemPathToFileUrl(os.path.abspath(path)), "_blank", 0,
                                                     (_property("Hidden", True),))
        if document is None:
            raise OfficeError(f"LibreOffice could not open {path}.")
        return document


def store(document, path):
    """Writes the document in the format its extension names. The file is
    written beside its place and renamed into it, so a failed export leaves
    no half file, and it counts as written only when it is there and new."""
    path = os.path.abspath(path)
    suffix = os.path.splitext(path)[1].lower()
    if suffix not in FILTERS:
        raise OfficeError(f"No format for {path}: the deck must end in .pptx, .odp or .pdf.")
    folder, name = os.path.split(path)
    try:
        os.makedirs(folder, exist_ok=True)
    except OSError as error:
        raise OfficeError(f"Cannot create the folder {folder}: {error.strerror}.") from error
    partial = os.path.join(folder, f".{name}.{os.getpid()}.part{suffix}")
    started = time.time()
    try:
        document.storeToURL(uno.systemPathToFileUrl(partial), (_property("FilterName", FILTERS[suffix]),))
        if not os.path.isfile(partial) or os.path.getsize(partial) == 0 or os.path.getmtime(partial) < started - 1:
            raise OfficeError(f"LibreOffice did not write {path}.")
        interruption.place(partial, path)
    finally:
        if os.path.exists(partial):
            os.remove(partial)
