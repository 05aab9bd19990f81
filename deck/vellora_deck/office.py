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
# Where the office looks for the extensions installed for every user: a
# folder that is not there. The slides need none of them, registering them
# would lengthen the start on a fresh profile, and the Impress extension
# among them would clash with one installed for a test.
NO_EXTENSIONS = "no-extensions"
# The folder that holds vellora_deck, for the office's own Python.
MODULE_FOLDER = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# Blocks of 64 KiB and more come straight from the system and go back to it
# when freed. The office's .pptx export allocates a 1 MiB buffer for every
# part of the package and frees them all at its end; with glibc's default,
# which moves that limit up once such a block is freed, the buffers came
# from the heap and every page they had touched stayed resident: 2.3 GB for
# a thousand slides instead of 1.4 GB.
MALLOC_TUNABLES = "glibc.malloc.mmap_threshold=65536"

FILTERS = {
    ".pptx": "Impress MS PowerPoint 2007 XML",
    ".odp": "impress8",
    ".pdf": "impress_pdf_Export",
}
# A tagged PDF carries the pictures' alternative text for screen readers.
FILTER_DATA = {
    ".pdf": {"UseTaggedPDF": True},
}


class OfficeError(Exception):
    pass


def find_soffice():
    """The soffice program: $VELLORA_SOFFICE when set, else soffice on the PATH."""
    named = os.environ.get("VELLORA_SOFFICE")
    if named:
        return named if os.access(named, os.X_OK) and os.path.isfile(named) else None
    return shutil.which("soffice")


def processes_in_group(group):
    """The processes of a process group still running (zombies aside)."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", encoding="utf-8") as stream:
                fields = stream.read().rsplit(")", 1)[1].split()
        except OSError:
            continue  # ended meanwhile
        if int(fields[2]) == group and fields[0] != "Z":
            found.append(int(entry))
    return found


def _property(name, value):
    return PropertyValue(Name=name, Value=value)


class Office:
    def __init__(self, soffice, bundled_extensions=False):
        """`bundled_extensions`: start with the extensions installed for
        every user (to look at them), not without them (to make slides)."""
        self._soffice = soffice
        self._bundled_extensions = bundled_extensions
        self._profile = None
        self._process = None
        self.context = None
        self.desktop = None

    def __enter__(self):
        pipe = f"vellora-office-{os.getpid()}-{secrets.token_hex(6)}"
        environment = dict(os.environ)
        environment["GLIBC_TUNABLES"] = ":".join(filter(None, (environment.get("GLIBC_TUNABLES"), MALLOC_TUNABLES)))
        # A process group of its own, so that ending it reaches every process
        # the start script makes. Ctrl-C and SIGTERM wait until the process is
        # known, so that it cannot be left running; it starts without that.
        stops = {signal.SIGINT, signal.SIGTERM}
        previous = signal.pthread_sigmask(signal.SIG_BLOCK, stops)
        try:
            self._profile = tempfile.mkdtemp(prefix="vellora-office-")
            extensions = [] if self._bundled_extensions else [
                "-env:BUNDLED_EXTENSIONS=" + uno.systemPathToFileUrl(os.path.join(self._profile, NO_EXTENSIONS))]
            self._process = subprocess.Popen(
                [self._soffice, "--headless", "--invisible", "--nologo", "--norestore", "--nodefault",
                 "--nolockcheck", "-env:UserInstallation=" + uno.systemPathToFileUrl(self._profile), *extensions,
                 f"--accept=pipe,name={pipe};urp;StarOffice.ComponentContext"],
                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=environment,
                start_new_session=True, preexec_fn=lambda: signal.pthread_sigmask(signal.SIG_UNBLOCK, stops))
        except BaseException:
            signal.pthread_sigmask(signal.SIG_SETMASK, previous)
            self._end()
            raise
        try:
            # A signal that came while the office started is handled here,
            # where it ends the office.
            signal.pthread_sigmask(signal.SIG_SETMASK, previous)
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
                # The office below the start script is not our child: it
                # may still be on its way out once the script is gone.
                deadline = time.monotonic() + EXIT_SECONDS
                while processes_in_group(self._process.pid) and time.monotonic() < deadline:
                    time.sleep(0.01)
            self._process = None
        self.context = None
        if self._profile is not None:
            shutil.rmtree(self._profile, ignore_errors=True)
            self._profile = None

    def new_presentation(self, hidden=True):
        return self.desktop.loadComponentFromURL("private:factory/simpress", "_blank", 0,
                                                 (_property("Hidden", hidden),))

    def in_process(self, module, implementation):
        """An instance of the Python UNO component `implementation` of the
        module `module` (vellora_deck.…), made inside the office's process
        by its Python loader, which imports the module from MODULE_FOLDER."""
        loader = self.context.ServiceManager.createInstanceWithContext("com.sun.star.loader.Python", self.context)
        location = f"vnd.openoffice.pymodule:{uno.systemPathToFileUrl(MODULE_FOLDER)}/{module}"
        return loader.activate(implementation, "", location, None).createInstanceWithContext(self.context)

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
        arguments = [_property("FilterName", FILTERS[suffix])]
        if suffix in FILTER_DATA:
            data = tuple(_property(name, value) for name, value in FILTER_DATA[suffix].items())
            arguments.append(_property("FilterData", uno.Any("[]com.sun.star.beans.PropertyValue", data)))
        # uno.invoke passes the typed FilterData through to the office as it is.
        uno.invoke(document, "storeToURL", (uno.systemPathToFileUrl(partial), tuple(arguments)))
        if not os.path.isfile(partial) or os.path.getsize(partial) == 0 or os.path.getmtime(partial) < started - 1:
            raise OfficeError(f"LibreOffice did not write {path}.")
        interruption.place(partial, path)
    finally:
        if os.path.exists(partial):
            os.remove(partial)
