#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those that are missing.
# Works as root or through sudo; never asks a question.
#   scripts/install-deps.sh [run|package|all|look]
# run: what building and running vellora-import needs (the README's main
# command); package: that and the tools that make and check the Debian
# package; all (the default): everything, the tests and fuzzing included;
# look: what a developer looks at real windows with (an X server of its own,
# key presses and clicks sent to it, its screen as a PNG file).
set -euo pipefail
purpose=${1:-all}

# What the build uses: the compiler (with its sanitizer runtimes) and nm for
# the exported-symbol check, CMake and Ninja, Qt (HttpServer needs
# WebSockets, which Debian does not pull in), fonts for the windows and
# offscreen renderings, zlib for compressed answers, ccache so that several
# build folders of one machine share their compiled objects, and LibreOffice
# Impress with its Python-UNO bridge for the slide builder and
# vellora-import --deck, and what makes the deck's pictures: Qt's image
# readers for TIFF and WebP (qt6-image-formats-plugins) and OpenJPEG for
# JPEG 2000. The tests and benchmarks add curl for the load
# benchmark's floors, clang with compiler-rt's libFuzzer and sanitizer
# runtimes and llvm's symbolizer for the fuzz targets, pdftotext/pdftoppm
# to check the decks, and Pillow to write the pictures of every format that
# the picture tests and the deck benchmark read.
packages=(
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-base-dev-tools
  qt6-httpserver-dev qt6-websockets-dev
  libgl-dev fonts-dejavu-core
  zlib1g-dev libcurl4-openssl-dev
  libreoffice-impress python3-uno
  qt6-image-formats-plugins libopenjp2-7-dev
)
# The package: CPack's DEB generator finds the library dependencies with
# dpkg-shlibdeps (dpkg-dev); lintian checks the result.
package_tools=(dpkg-dev lintian)
case "$purpose" in
  run) ;;
  package) packages+=("${package_tools[@]}") ;;
  all) packages+=("${package_tools[@]}" curl clang libclang-rt-dev llvm poppler-utils python3-pil) ;;
  look) packages=(xvfb xdotool x11-apps netpbm) ;;
  *) echo "usage: scripts/install-deps.sh [run|package|all|look]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "These packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
  exit 1
fi

echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
