#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (offscreen: no display
# needed), then the package test (tests/package/tst_package.sh). The
# variables of scripts/build.sh apply: VELLORA_BUILD_DIR, VELLORA_SANITIZE=ON
# (the whole suite under AddressSanitizer and UndefinedBehaviorSanitizer),
# VELLORA_WERROR=ON.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/build.sh
export QT_QPA_PLATFORM=offscreen
if [ "${VELLORA_SANITIZE:-OFF}" = ON ]; then
  # Any finding fails the test that made it.
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp}
fi
ctest --test-dir "${VELLORA_BUILD_DIR:-build}" --output-on-failure --parallel "$(nproc)"

# The Debian package is a Release build of its own, without sanitizers:
# tested once, in the run without them (VELLORA_PACKAGE_TEST=OFF skips it).
if [ "${VELLORA_SANITIZE:-OFF}" != ON ] && [ "${VELLORA_PACKAGE_TEST:-ON}" = ON ]; then
  tests/package/tst_package.sh
fi
