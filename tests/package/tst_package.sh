#!/usr/bin/env bash
# The Debian package as a user gets it: builds it with scripts/package.sh
# (lintian must find no error), checks its control fields and its files,
# then, as root only, installs it with apt-get and, as an ordinary user with
# a fresh home, checks that Impress has the extension without any step of
# theirs and that /usr/bin/vellora-import imports the sample favourites. The
# packages are removed again whatever happens, with whatever apt installed
# for them, so that the machine is left as it was.
set -euo pipefail
cd "$(dirname "$0")/../.."

failures=0
fail() { echo "FAILED $*" >&2; failures=$((failures + 1)); }
expect() { # expect WHAT FOUND EXPECTED
  if [ "$2" = "$3" ]; then echo "ok $1"; else fail "$1: '$2', expected '$3'"; fi
}

mapfile -t packages < <(scripts/package.sh)
version=$(sed -nE 's/^project\(Vellora VERSION ([0-9.]+) .*/\1/p' CMakeLists.txt)
arch=$(dpkg --print-architecture)
main_deb=$(printf '%s\n' "${packages[@]}" | grep "/vellora_${version}_${arch}.deb$" || true)
dev_deb=$(printf '%s\n' "${packages[@]}" | grep "/vellora-dev_${version}_${arch}.deb$" || true)
expect "the packages are vellora and vellora-dev" "$([ -f "$main_deb" ] && [ -f "$dev_deb" ] && echo yes)" yes
[ "$failures" -eq 0 ] || exit 1

field() { dpkg-deb --field "$1" "$2"; }
expect "vellora: Package" "$(field "$main_deb" Package)" vellora
expect "vellora: Version" "$(field "$main_deb" Version)" "$version"
expect "vellora: Architecture" "$(field "$main_deb" Architecture)" "$arch"
depends=$(field "$main_deb" Depends)
for needed in libreoffice-impress python3-uno libqt6widgets6 libqt6httpserver6 libc6; do
  expect "vellora depends on $needed" "$(grep -c "\\b$needed\\b" <<<"$depends")" 1
done
expect "vellora-dev depends on its library" "$(field "$dev_deb" Depends)" "vellora (= $version), qt6-base-dev"

# The files: the program, the library by its SONAME, the slide builder, the
# sample data, the manual page and the unpacked extension; nothing outside
# /usr; the library's link, headers and CMake package only in vellora-dev.
files() { dpkg-deb --contents "$1" | awk '{print $6}' | sed 's|^\./|/|'; }
main_files=$(files "$main_deb")
dev_files=$(files "$dev_deb")
libdir=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)
soname_major=${version%%.*}
for path in /usr/bin/vellora-import \
    "$libdir/libTarnwickMSOffice.so.$version" "$libdir/libTarnwickMSOffice.so.$soname_major" \
    /usr/share/vellora/deck/build-deck.py /usr/share/vellora/deck/vellora_deck/slides.py \
    /usr/share/vellora/sample/favorites.txt /usr/share/vellora/vellora-impress.oxt \
    /usr/share/man/man1/vellora-import.1.gz /usr/share/doc/vellora/copyright /usr/share/doc/vellora/changelog.gz \
    /usr/lib/libreoffice/share/extensions/vellora-impress/description.xml \
    /usr/lib/libreoffice/share/extensions/vellora-impress/Addons.xcu \
    /usr/lib/libreoffice/share/extensions/vellora-impress/pythonpath/vellora_impress.py; do
  expect "vellora holds $path" "$(grep -cx -- "$path" <<<"$main_files")" 1
done
for path in "$libdir/libTarnwickMSOffice.so" /usr/include/TarnwickMSOffice/core/Vellora.h \
    "$libdir/cmake/TarnwickMSOffice/TarnwickMSOfficeConfig.cmake" /usr/share/doc/vellora-dev/copyright; do
  expect "vellora-dev holds $path" "$(grep -cx -- "$path" <<<"$dev_files")" 1
done
expect "vellora holds no development file" "$(grep -cE '^/usr/include/|/cmake/|\.so$' <<<"$main_files" || true)" 0
expect "nothing outside /usr" "$(grep -vcE '^/$|^/usr(/|$)' <<<"$main_files$dev_files" || true)" 0
expect "the extension runs the installed program" \
  "$(dpkg-deb --fsys-tarfile "$main_deb" | tar -xO ./usr/lib/libreoffice/share/extensions/vellora-impress/pythonpath/vellora_impress.py | grep -c '^INSTALLED_PROGRAM = "/usr/bin/vellora-import"$')" 1

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIPPED installing the package: only root may install it on this machine (static checks: $failures failed)"
  [ "$failures" -eq 0 ]
  exit
fi
if dpkg-query -W -f='${Status}' vellora 2>/dev/null | grep -q "install ok installed"; then
  echo "SKIPPED installing the package: vellora is installed on this machine already (static checks: $failures failed)"
  [ "$failures" -eq 0 ]
  exit
fi

# What apt installs for the package is removed with it.
installed_before=$(mktemp)
dpkg-query -W -f='${Package}\n' | sort >"$installed_before"
user_home=$(mktemp -d /tmp/vellora-package-user-XXXXXX)
remove_again() {
  local added
  added=$(comm -13 "$installed_before" <(dpkg-query -W -f='${Package}\n' | sort) | tr '\n' ' ')
  if [ -n "$added" ]; then
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq $added >/dev/null || echo "FAILED removing $added" >&2
  fi
  rm -rf "$user_home" "$installed_before"
}
trap remove_again EXIT
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$(realpath "$main_deb")" \
  "$(realpath "$dev_deb")" >/dev/null
expect "apt installed vellora" "$(dpkg-query -W -f='${Status}' vellora)" "install ok installed"

# An ordinary user who has never started LibreOffice.
chown nobody:nogroup "$user_home"
chmod 700 "$user_home"
cp tests/package/check_installed_extension.py "$user_home/"
as_user() {
  setpriv --reuid=nobody --regid=nogroup --clear-groups \
    env -i PATH=/usr/bin:/bin HOME="$user_home" TMPDIR="$user_home" LANG=C.UTF-8 "$@"
}
if ! (cd "$user_home" && as_user env PYTHONPATH=/usr/share/vellora/deck PYTHONDONTWRITEBYTECODE=1 \
    /usr/bin/python3 "$user_home/check_installed_extension.py"); then
  fail "the installed extension, seen from Impress"
fi
expect "vellora-import --version" "$(as_user /usr/bin/vellora-import --version)" "vellora-import $version"
if (cd "$user_home" && as_user /usr/bin/vellora-import --sample --unattended --out "$user_home/import" \
    >"$user_home/import.out" 2>"$user_home/import.err"); then
  expect "the sample favourites imported" \
    "$(python3 -c 'import json,sys; print(len(json.load(open(sys.argv[1]))["items"]))' "$user_home/import/manifest.json")" 16
  expect "vellora-import's summary" \
    "$(grep -cxE 'Imported 16 items \([0-9]+ files\) from http://127\.0\.0\.1:[0-9]+ into .*/import\.' "$user_home/import.out")" 1
else
  fail "vellora-import --sample --unattended: $(cat "$user_home/import.err")"
fi

echo "package test: $failures failed"
[ "$failures" -eq 0 ]
