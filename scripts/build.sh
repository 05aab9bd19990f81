#!/usr/bin/env bash
# Installs what is missing, then configures and builds everything, or only
# the targets named:  scripts/build.sh [TARGET...]
#   VELLORA_DEPS       which packages to install (scripts/install-deps.sh:
#                      run, package or all; default all)
#   VELLORA_BUILD_DIR  the build folder (default: build)
#   VELLORA_SANITIZE   ON: AddressSanitizer and UndefinedBehaviorSanitizer
#   VELLORA_WERROR     ON: compiler warnings are errors
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/configure.sh
source scripts/configure.sh

scripts/install-deps.sh "${VELLORA_DEPS:-all}"

build_dir=${VELLORA_BUILD_DIR:-build}
options=(
  -DCMAKE_BUILD_TYPE=RelWithDebInfo
  "-DVELLORA_SANITIZE=${VELLORA_SANITIZE:-OFF}"
  "-DVELLORA_WERROR=${VELLORA_WERROR:-OFF}"
)
configure_build "$build_dir" "${options[@]}"
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build "$build_dir" --parallel "$(nproc)" "${targets[@]}"
