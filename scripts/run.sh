#!/usr/bin/env bash
# Installs what is missing, builds, and runs vellora-import against the bundled
# sample server: the wizard opens in its windows where there is a display, and
# runs unattended where there is none. It imports the sample favourites into
# ./vellora-import-<date>-<time>, builds deck.pptx there with LibreOffice and
# prints a one-line summary. Options are passed on (see --help; --unattended
# never opens a window); with --out the deck goes into that folder, and a
# --deck of your own replaces it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/build.sh >&2

out=
deck=yes
previous=
for argument in "$@"; do
  case "$argument" in
    --out=*) out=${argument#--out=} ;;
    --deck | --deck=* | --render-pages | --render-pages=* | -h | --help) deck=no ;;
  esac
  [ "$previous" = --out ] && out=$argument
  previous=$argument
done

extra=()
if [ "$deck" = yes ]; then
  if [ -z "$out" ]; then
    out=vellora-import-$(date +%Y%m%d-%H%M%S)
    extra+=(--out "$out")
  fi
  extra+=(--deck "$out/deck.pptx")
fi
exec "${VELLORA_BUILD_DIR:-build}/apps/vellora-import/vellora-import" "${extra[@]}" "$@"
