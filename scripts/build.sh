#!/usr/bin/env bash
# Installs what is missing, then configures and builds everything.
#   VELLORA_BUILD_DIR  the build folder (default: build)
#   VELLORA_SANITIZE   ON: AddressSanitizer and UndefinedBehaviorSanitizer
#   VELLORA_WERROR     ON: compiler warnings are errors
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

build_dir=${VELLORA_BUILD_DIR:-build}
options=(
  -DCMAKE_BUILD_TYPE=RelWithDebInfo
  "-DVELLORA_SANITIZE=${VELLORA_SANITIZE:-OFF}"
  "-DVELLORA_WERROR=${VELLORA_WERROR:-OFF}"
)
# Build folders of several checkouts share one compiler cache; paths below the
# checkout's parent are cached relative to it.
if command -v ccache >/dev/null 2>&1; then
  options+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$PWD")}"
  export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"
fi
# A folder configured before keeps its generator (CMake refuses another one);
# a new one uses Ninja.
if [ -f "$build_dir/CMakeCache.txt" ]; then
  cmake -S . -B "$build_dir" "${options[@]}" >/dev/null
else
  cmake -S . -B "$build_dir" -G Ninja "${options[@]}" >/dev/null
fi
cmake --build "$build_dir" --parallel "$(nproc)"
