#!/usr/bin/env bash
# Installs what is missing, builds, and starts the sample collection server on
# data/sample; its first line of output is the URL it serves. Ctrl-C stops it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/build.sh >&2
exec "${VELLORA_BUILD_DIR:-build}/apps/vellora-sample-server/vellora-sample-server" --root data/sample "$@"
