#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (offscreen: no display needed).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/build.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "${VELLORA_BUILD_DIR:-build}" --output-on-failure --parallel "$(nproc)"
