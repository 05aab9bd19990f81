#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those that are missing.
# Works as root or through sudo; never asks a question.
set -euo pipefail

# What the build, the tests and the benchmarks use: the compiler (with its
# sanitizer runtimes) and nm for the exported-symbol check, CMake and Ninja,
# Qt (HttpServer needs WebSockets, which Debian does not pull in), fonts for
# offscreen renderings, zlib for compressed answers, curl for the load benchmark's
# floors, ccache so that several build folders of one machine share their
# compiled objects; clang with compiler-rt's libFuzzer and sanitizer
# runtimes, and llvm's symbolizer for their stack traces, for the fuzz
# targets; LibreOffice Impress with its Python-UNO bridge for the slide
# builder and vellora-import --deck, and pdftotext/pdftoppm to check the
# decks it writes.
packages=(
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-base-dev-tools
  qt6-httpserver-dev qt6-websockets-dev
  libgl-dev fonts-dejavu-core
  zlib1g-dev libcurl4-openssl-dev
  curl
  clang libclang-rt-dev llvm
  libreoffice-impress python3-uno poppler-utils
)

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
