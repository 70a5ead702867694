#!/usr/bin/env bash
# Builds the Windows Installer package of the two programs from
# res/windows/rivo2quildo.wxs with msitools' wixl.
# Usage: res/windows/build-msi.sh VERSION BUILD_DIR OUTPUT.msi
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: $0 VERSION BUILD_DIR OUTPUT.msi" >&2; exit 2; }
version=$1
output=$(realpath -m "$3")
cd "$(dirname "$0")/../.."
# wixl looks sources up from the current folder only, by relative names.
build=$(realpath -m --relative-to=. "$2")
# The locale decides the code page wixl writes the strings in: pin it.
export LC_ALL=C.UTF-8
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# wixl says "unimplemented" of every shortcut that is not advertised, and
# writes it as asked all the same.
status=0
wixl -a x64 -D Version="$version" -D Build="$build" -o "$output" res/windows/rivo2quildo.wxs 2>"$tmp/wixl.err" || status=$?
grep -v 'builder.vala:[0-9]*: unimplemented$' "$tmp/wixl.err" >&2 || true
[ "$status" -eq 0 ] || exit "$status"
# wixl leaves the database code page neutral, which Windows reads in the
# machine's own ANSI code page; the French strings are Windows-1252.
printf '\r\n\r\n1252\t_ForceCodepage\r\n' >"$tmp/_ForceCodepage.idt"
msibuild "$output" -i "$tmp/_ForceCodepage.idt"
# Nor does it write the package's language into the summary: French.
revision=$(msiinfo suminfo "$output" | sed -n 's/^Revision number (UUID): //p')
msibuild "$output" -s "Conversion RIVO vers QUILDO" "Projet rivo2quildo" "x64;1036" "$revision"
