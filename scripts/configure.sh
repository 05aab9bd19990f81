#!/usr/bin/env bash
# Sourced by the build scripts: configure_build DIR [CMAKE_OPTION...]
# configures DIR from the checkout. Build folders of several checkouts share
# one compiler cache when ccache is installed (paths below the checkout's
# parent are cached relative to it; the variables stay exported for the build
# that follows). A folder configured before keeps its generator (CMake
# refuses another one); a new one uses Ninja.
configure_build() {
  local build_dir=$1
  shift
  local options=("$@")
  if command -v ccache >/dev/null 2>&1; then
    options+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$PWD")}"
    export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"
  fi
  if [ -f "$build_dir/CMakeCache.txt" ]; then
    cmake -S . -B "$build_dir" "${options[@]}" >/dev/null
  else
    cmake -S . -B "$build_dir" -G Ninja "${options[@]}" >/dev/null
  fi
}
