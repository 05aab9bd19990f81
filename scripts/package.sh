#!/usr/bin/env bash
# Builds the Debian packages from a Release build without the tests, in
# build-package/ (VELLORA_PACKAGE_DIR names another folder), checks them
# with lintian and prints their paths:
#   vellora_<version>_<arch>.deb      the program, the library, the slide
#                                     builder, the manual page and the
#                                     Impress extension for every user
#   vellora-dev_<version>_<arch>.deb  the headers and the CMake package
# Install with: sudo apt-get install ./vellora_<version>_<arch>.deb
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/configure.sh
source scripts/configure.sh

scripts/install-deps.sh package >&2

build_dir=${VELLORA_PACKAGE_DIR:-build-package}
options=(
  -DCMAKE_BUILD_TYPE=Release
  -DBUILD_TESTING=OFF
  -DVELLORA_SAMPLE_SERVER=ON
  -DCMAKE_INSTALL_PREFIX=/usr
  -DVELLORA_BUNDLED_EXTENSION_DIR=lib/libreoffice/share/extensions/vellora-impress
  "-DVELLORA_WERROR=${VELLORA_WERROR:-OFF}"
)
configure_build "$build_dir" "${options[@]}"
cmake --build "$build_dir" --parallel "$(nproc)" >&2
rm -f "$build_dir"/*.deb
(cd "$build_dir" && cpack -G DEB >&2)

# A package with a shared library activates libc's ldconfig trigger, as
# Debian's own do, rather than running ldconfig from maintainer scripts as
# CPack writes them: the scripts go, the trigger comes in. Nothing else of
# the package changes.
use_ldconfig_trigger() {
  local deb=$1 tree
  tree=$(mktemp -d)
  dpkg-deb --raw-extract "$deb" "$tree"
  # CPack writes these two scripts only to run ldconfig.
  if grep -q '^\s*ldconfig$' "$tree/DEBIAN/postinst" 2>/dev/null; then
    rm -f "$tree/DEBIAN/postinst" "$tree/DEBIAN/postrm"
    echo "activate-noawait ldconfig" >"$tree/DEBIAN/triggers"
    dpkg-deb --root-owner-group --build "$tree" "$deb" >/dev/null
  fi
  rm -rf "$tree"
}
packages=("$build_dir"/*.deb)
for deb in "${packages[@]}"; do use_ldconfig_trigger "$deb"; done
# Errors fail the build; warnings and notes are shown.
lintian --fail-on error "${packages[@]}" >&2
printf '%s\n' "${packages[@]}"
