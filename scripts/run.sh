#!/usr/bin/env bash
# Installs what is missing, builds, and runs vellora-import against the bundled
# sample server: the wizard opens in its windows where there is a display, and
# runs unattended where there is none. It imports the sample favourites into
# ./vellora-import-<date>-<time> and prints a one-line summary. Options are
# passed on (see --help; --unattended never opens a window).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/build.sh >&2
exec "${VELLORA_BUILD_DIR:-build}/apps/vellora-import/vellora-import" "$@"
