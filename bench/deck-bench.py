#!/usr/bin/python3
"""The slide builder on large imports: wall time and peak memory.

    bench/deck-bench.py [--build DIR] [--slides 50,1000] [--pictures 1,4] [--format pptx]

It imports the synthetic favourites of a vellora-sample-server once (as
many as the largest deck needs), then, for every number of slides and of
pictures a slide, runs the slide builder (build-deck.py, as vellora-import
--deck runs it, with the sources slides) on the first slides × pictures
items and measures it as a whole: the builder and the LibreOffice it
starts, from the start to the written deck. The peak is the largest peak
resident memory of the builder's processes, LibreOffice's in practice.
"""

import argparse
import json
import os
import resource
import shutil
import subprocess
import sys
import tempfile
import time

MEASURE = "--measure"


def measure(command):
    """Runs the command in this (fresh) process and prints its wall time and
    the peak resident memory of every process under it that has ended."""
    started = time.monotonic()
    status = subprocess.run(command, stdout=subprocess.DEVNULL).returncode
    seconds = time.monotonic() - started
    peak_kib = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    print(json.dumps({"status": status, "seconds": seconds, "peak_mib": peak_kib / 1024}))
    return 0


def measured(command):
    """The command's figures, measured in a process of its own so that no
    earlier run's peak counts."""
    result = subprocess.run([sys.executable, os.path.abspath(__file__), MEASURE, *command],
                            check=True, capture_output=True, text=True)
    return json.loads(result.stdout)


def numbers(text):
    return [int(n) for n in text.split(",")]


def start_server(build, favourites):
    server = subprocess.Popen([os.path.join(build, "apps/vellora-sample-server/vellora-sample-server"),
                               "--synthetic", str(favourites), "--collections", "4"],
                              stdout=subprocess.PIPE, text=True)
    return server, server.stdout.readline().strip()


def import_favourites(build, work, favourites):
    server, url = start_server(build, favourites)
    try:
        out = os.path.join(work, "import")
        started = time.monotonic()
        subprocess.run([os.path.join(build, "apps/vellora-import/vellora-import"), "--unattended", "--server", url,
                        "--settings", os.path.join(work, "settings"), "--out", out],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        print(f"Imported {favourites} favourites in {time.monotonic() - started:.1f} s.", flush=True)
        return out
    finally:
        server.terminate()
        server.wait()


def first_items(imported, work, count):
    """An import of the first `count` items, sharing the object files."""
    folder = os.path.join(work, f"items-{count}")
    if not os.path.isdir(folder):
        with open(os.path.join(imported, "manifest.json"), encoding="utf-8") as stream:
            manifest = json.load(stream)
        manifest["items"] = manifest["items"][:count]
        os.makedirs(folder)
        os.symlink(os.path.join(imported, "objects"), os.path.join(folder, "objects"))
        with open(os.path.join(folder, "manifest.json"), "w", encoding="utf-8") as stream:
            json.dump(manifest, stream)
    return folder


def main(arguments):
    if arguments[:1] == [MEASURE]:
        return measure(arguments[1:])
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default="build", help="the build folder (default: build)")
    parser.add_argument("--slides", type=numbers, default=[50, 1000], help="numbers of slides (default: 50,1000)")
    parser.add_argument("--pictures", type=numbers, default=[1, 4], help="pictures a slide (default: 1,4)")
    parser.add_argument("--format", default="pptx", choices=("pptx", "odp", "pdf"), help="default: pptx")
    options = parser.parse_args(arguments)
    builder = os.path.join(options.build, "apps/vellora-import/vellora-deck/build-deck.py")

    work = tempfile.mkdtemp(prefix="vellora-deck-bench-")
    try:
        imported = import_favourites(options.build, work, max(options.slides) * max(options.pictures))
        print(f"{'slides':>7} {'pictures':>9} {'items':>6} {'seconds':>8} {'peak MiB':>9}")
        for slides in options.slides:
            for pictures in options.pictures:
                folder = first_items(imported, work, slides * pictures)
                deck = os.path.join(work, f"deck.{options.format}")
                figures = measured(["/usr/bin/python3", builder, "--pictures-per-slide", str(pictures),
                                    folder, deck])
                if figures["status"] != 0:
                    print(f"The builder failed with status {figures['status']}.", file=sys.stderr)
                    return 1
                print(f"{slides:>7} {pictures:>9} {slides * pictures:>6} {figures['seconds']:>8.1f} "
                      f"{figures['peak_mib']:>9.0f}", flush=True)
                os.remove(deck)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
