#!/usr/bin/python3
"""The deck of an import: its size, time and peak memory, for small sample
pictures and for archival masters.

    bench/deck-bench.py [--build DIR] [--set sample,masters] [--items 50]
                        [--pictures 1,4] [--resolution 220,full] [--format pptx]
                        [--before DIR] [--keep DIR]

For each set of pictures it serves a data folder with vellora-sample-server
and, for every number of pictures a slide and every resolution, runs what
vellora-import --deck runs, in two measured steps, each in a fresh
measuring process:

- the program: vellora-import --unattended --slide-pictures (the import and
  the pictures made for the slides), its wall time and peak resident memory;
- the slide builder: build-deck.py on that import, as vellora-import --deck
  runs it (the sources slides included), its wall time and the peak of its
  processes, LibreOffice's in practice.

It prints the deck's size, both times, both peaks, and for full resolution
how many of the JPEG and PNG objects the deck holds byte for byte.

The sets: "sample", the synthetic favourites of vellora-sample-server
--synthetic (small PNG pictures); "masters", archival masters generated once
into a folder (5000 × 3500 photographs, every one different: half JPEG,
half PNG, and 2 TIFF and 2 JPEG 2000 among them), about 1 GB; --keep DIR
keeps that folder for the next run. --before DIR runs the same with another
build folder's vellora-import and builder, without --slide-pictures, as a
"before" row (a build from before the pictures were made for slides).
"""

import argparse
import hashlib
import json
import os
import resource
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile

MEASURE = "--measure"
MASTER_SIZE = (5000, 3500)
# Of 50 masters: the TIFF and JPEG 2000 ones, the rest alternately JPEG and PNG.
OTHER_FORMATS = {7: "tif", 19: "jp2", 31: "tif", 43: "jp2"}
SHOWN_AS_THEY_ARE = (".jpg", ".png")


def measure(command):
    """Runs the command in this (fresh) process and prints its wall time and
    the peak resident memory of every process under it that has ended."""
    started = time.monotonic()
    status = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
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


def listed(text, kind=str):
    return [kind(n) for n in text.split(",")]


def master(number, path):
    """A photograph-like master, different for every number: soft gradients,
    texture at a few pixels' scale (foliage, paper, masonry) and fine grain,
    so that it compresses about as a photograph does, neither as a flat
    drawing nor as noise."""
    from PIL import Image, ImageChops

    width, height = MASTER_SIZE

    def layer(seed, size):
        data = hashlib.shake_128(f"master {number} {seed}".encode()).digest(size[0] * size[1] * 3)
        return Image.frombytes("RGB", size, data).resize(MASTER_SIZE, Image.Resampling.BICUBIC)

    picture = layer("light", (8, 6))
    texture = layer("texture", (width // 12, height // 12)).point(lambda value: value // 5)
    grain = Image.frombytes("RGB", MASTER_SIZE, hashlib.shake_128(f"grain {number}".encode()).digest(width * height * 3))
    grain = grain.point(lambda value: value % 13)
    picture = ImageChops.subtract(ImageChops.add(picture, ImageChops.add(texture, grain)),
                                  Image.new("RGB", MASTER_SIZE, (30, 30, 30)))
    suffix = os.path.splitext(path)[1]
    if suffix == ".jpg":
        picture.save(path, "JPEG", quality=95)
    elif suffix == ".png":
        picture.save(path, "PNG", compress_level=6)
    elif suffix == ".tif":
        picture.save(path, "TIFF", compression="tiff_lzw")
    else:
        picture.save(path, "JPEG2000", irreversible=False)


def write_masters(root, count):
    """A data folder of one collection, "Archival Masters", of `count` favourites."""
    if os.path.isfile(os.path.join(root, "favorites.txt")):
        return
    collection = os.path.join(root, "masters")
    for folder in ("image", "thumbs", "desc", "index/etc"):
        os.makedirs(os.path.join(collection, folder), exist_ok=True)
    with open(os.path.join(root, "catalog.txt"), "w", encoding="utf-8") as stream:
        stream.write(">Catalog\n/masters\tArchival Masters\tmasters\t2026\n")
    with open(os.path.join(collection, "index/etc/config.txt"), "w", encoding="utf-8") as stream:
        stream.write("Title:title:TEXT:200:1:1:SEARCH:SHOW:1\nDate:date:DATE:20:2:2:SEARCH:SHOW:0\n")
    from PIL import Image
    Image.new("RGB", (48, 36), (128, 128, 128)).save(os.path.join(collection, "thumbs/master.png"))
    lines = []
    for number in range(1, count + 1):
        suffix = OTHER_FORMATS.get(number, "jpg" if number % 2 else "png")
        name = f"master-{number:03}.{suffix}"
        print(f"\rWriting master {number} of {count}", end="", flush=True)
        master(number, os.path.join(collection, "image", name))
        with open(os.path.join(collection, "desc", f"{number}.xml"), "w", encoding="utf-8") as stream:
            stream.write(f"<record>\n<title>Master {number}</title>\n<date>{1800 + number}</date>\n</record>\n")
        lines.append(f"/masters/image/{name} /masters/thumbs/master.png {number}\n")
    print()
    with open(os.path.join(root, "favorites.txt"), "w", encoding="utf-8") as stream:
        stream.writelines(lines)


def start_server(build, arguments):
    server = subprocess.Popen([os.path.join(build, "apps/vellora-sample-server/vellora-sample-server"), *arguments],
                              stdout=subprocess.PIPE, text=True)
    return server, server.stdout.readline().strip()


def deck_media(deck):
    with zipfile.ZipFile(deck) as archive:
        return {archive.read(n) for n in archive.namelist() if n.startswith("ppt/media/")}


def originals_kept(import_folder, deck):
    """Of the import's JPEG and PNG objects, how many the deck holds byte for byte."""
    media = deck_media(deck)
    objects = os.path.join(import_folder, "objects")
    names = [n for n in os.listdir(objects) if n.lower().endswith(SHOWN_AS_THEY_ARE)]
    kept = 0
    for name in names:
        with open(os.path.join(objects, name), "rb") as stream:
            kept += stream.read() in media
    return kept, len(names)


def run_once(build, url, work, label, pictures, resolution, deck_format, old):
    """The program, then the builder; their figures and the deck's."""
    out = os.path.join(work, f"import-{label}")
    shutil.rmtree(out, ignore_errors=True)
    program = [os.path.join(build, "apps/vellora-import/vellora-import"), "--unattended", "--server", url,
               "--settings", os.path.join(work, "settings"), "--out", out]
    if not old:
        program += ["--slide-pictures", "--pictures-per-slide", str(pictures)]
        program += ["--full-resolution"] if resolution == "full" else ["--picture-resolution", resolution]
    imported = measured(program)
    if imported["status"] not in (0, 3):
        raise RuntimeError(f"vellora-import failed with status {imported['status']}")
    deck = os.path.join(work, f"deck.{deck_format}")
    builder = os.path.join(build, "apps/vellora-import/vellora-deck/build-deck.py")
    built = measured(["/usr/bin/python3", builder, "--pictures-per-slide", str(pictures), out, deck])
    if built["status"] != 0:
        raise RuntimeError(f"the builder failed with status {built['status']}")
    figures = {"imported": imported, "built": built, "deck_mb": os.path.getsize(deck) / 1e6, "kept": None}
    if resolution == "full" and deck_format == "pptx":
        figures["kept"] = originals_kept(out, deck)
    os.remove(deck)
    shutil.rmtree(out)
    return figures


def main(arguments):
    if arguments[:1] == [MEASURE]:
        return measure(arguments[1:])
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default="build", help="the build folder (default: build)")
    parser.add_argument("--set", type=listed, default=["sample", "masters"], help="sample, masters (default: both)")
    parser.add_argument("--items", type=int, default=50, help="favourites of each set (default: 50)")
    parser.add_argument("--pictures", type=lambda t: listed(t, int), default=[1, 4], help="pictures a slide (default: 1,4)")
    parser.add_argument("--resolution", type=listed, default=["220", "full"],
                        help="96, 150, 220, 330 or full (default: 220,full)")
    parser.add_argument("--format", default="pptx", choices=("pptx", "odp", "pdf"), help="default: pptx")
    parser.add_argument("--before", help="a build folder from before the pictures were made for slides")
    parser.add_argument("--keep", help="a folder that keeps the generated masters for the next run")
    options = parser.parse_args(arguments)

    work = tempfile.mkdtemp(prefix="vellora-deck-bench-")
    try:
        print(f"{'set':<8} {'pictures':>8} {'resolution':>10} {'deck MB':>8} {'program s':>9} {'peak MiB':>8} "
              f"{'builder s':>9} {'office MiB':>10} {'total s':>8}  originals kept", flush=True)
        for set_name in options.set:
            if set_name == "masters":
                root = options.keep or os.path.join(work, "masters")
                write_masters(root, options.items)
                serve = ["--root", root]
            else:
                serve = ["--synthetic", str(options.items), "--collections", "4"]
            server, url = start_server(options.build, serve)
            try:
                runs = [(options.build, resolution, False) for resolution in options.resolution]
                if options.before:
                    runs.insert(0, (options.before, "before", True))
                for pictures in options.pictures:
                    for build, resolution, old in runs:
                        f = run_once(build, url, work, f"{set_name}-{pictures}-{resolution}", pictures, resolution,
                                     options.format, old)
                        kept = f"{f['kept'][0]} of {f['kept'][1]}" if f["kept"] else ""
                        total = f["imported"]["seconds"] + f["built"]["seconds"]
                        print(f"{set_name:<8} {pictures:>8} {resolution:>10} {f['deck_mb']:>8.1f} "
                              f"{f['imported']['seconds']:>9.1f} {f['imported']['peak_mib']:>8.0f} "
                              f"{f['built']['seconds']:>9.1f} {f['built']['peak_mib']:>10.0f} {total:>8.1f}  {kept}",
                              flush=True)
            finally:
                server.terminate()
                server.wait()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
