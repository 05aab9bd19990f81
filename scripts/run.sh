#!/usr/bin/env bash
# Installs what is missing, builds, and runs vellora-import unattended against
# the bundled sample server: it imports every sample favourite into
# ./vellora-import-<date>-<time> and prints a one-line summary. Extra options
# are passed on (see --help).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/build.sh >&2
exec "${VELLORA_BUILD_DIR:-build}/apps/vellora-import/vellora-import" --unattended "$@"
