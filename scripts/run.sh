#!/usr/bin/env bash
# Installs what is missing, builds vellora-import (and only what it needs),
# and runs it against the bundled sample server (--sample): the wizard opens
# in its windows where there is a display, and runs unattended where there is
# none. It imports the sample favourites into ./vellora-import-<date>-<time>,
# builds deck.pptx there with LibreOffice and prints a one-line summary.
# Options are passed on (see --help; --unattended never opens a window); with
# --out the deck goes into that folder, and a --deck of your own replaces it;
# --server URL imports from that server instead of the sample.
set -euo pipefail
cd "$(dirname "$0")/.."

VELLORA_DEPS=run scripts/build.sh vellora-import >&2

out=
deck=yes
sample=yes
previous=
for argument in "$@"; do
  case "$argument" in
    --out=*) out=${argument#--out=} ;;
    --deck | --deck=* | --render-pages | --render-pages=* | -h | --help | --version) deck=no ;;
  esac
  case "$argument" in
    --server | --server=* | --sample | -h | --help | --version) sample=no ;;
  esac
  [ "$previous" = --out ] && out=$argument
  previous=$argument
done

extra=()
[ "$sample" = yes ] && extra+=(--sample)
if [ "$deck" = yes ]; then
  if [ -z "$out" ]; then
    out=vellora-import-$(date +%Y%m%d-%H%M%S)
    extra+=(--out "$out")
  fi
  extra+=(--deck "$out/deck.pptx")
fi
exec "${VELLORA_BUILD_DIR:-build}/apps/vellora-import/vellora-import" "${extra[@]}" "$@"
