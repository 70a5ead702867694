#!/usr/bin/env bash
# Builds the two Windows programs with MinGW-w64 and packs them:
# build/mingw/ui/rivo2quildo.exe, build/mingw/cli/rivo2quildo-cli.exe,
# build/mingw/rivo2quildo-windows.zip (the programs, the offline page
# rivo2quildo.html, LISEZMOI.txt and LICENSE.txt, for a USB key) and
# build/mingw/rivo2quildo-VERSION-x64.msi (for IT services), and
# build/mingw/SHA256SUMS of the four. R2Q_MINGW_BUILD may name another folder.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/reproducible.sh
build=${R2Q_MINGW_BUILD:-build/mingw}
scripts/install-deps.sh base windows
cmake --preset mingw -B "$build" >/dev/null
cmake --build "$build" --target rivo2quildo rivo2quildo-cli
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
scripts/build-web.sh >/dev/null
cp build/web/web/rivo2quildo.html "$build/rivo2quildo.html"

# UTF-8 with a byte order mark and CR LF: every Notepad shows the accents,
# whatever the machine's ANSI code page.
{ printf '\xEF\xBB\xBF'; sed -e "s/@VERSION@/$version/g" -e 's/$/\r/' res/windows/LISEZMOI.txt; } >"$build/LISEZMOI.txt"
sed -e 's/$/\r/' LICENSE >"$build/LICENSE.txt"
# The zip's members are copies with the commit's time and fixed modes (the
# build tree's own times stay, for the next build to compare), in a fixed
# order, without extra fields (owner, times in full).
rm -f "$build/rivo2quildo-windows.zip"
members=$(mktemp -d)
trap 'rm -rf "$members"' EXIT
cp "$build/ui/rivo2quildo.exe" "$build/cli/rivo2quildo-cli.exe" \
  "$build/rivo2quildo.html" "$build/LISEZMOI.txt" "$build/LICENSE.txt" "$members/"
chmod 644 "$members"/*
chmod 755 "$members"/*.exe
touch -d "@$SOURCE_DATE_EPOCH" "$members"/*
zip -q -X -j "$build/rivo2quildo-windows.zip" "$members/rivo2quildo.exe" "$members/rivo2quildo-cli.exe" \
  "$members/rivo2quildo.html" "$members/LISEZMOI.txt" "$members/LICENSE.txt"

msi=rivo2quildo-$version-x64.msi
rm -f "$build"/rivo2quildo-*-x64.msi
res/windows/build-msi.sh "$version" "$build" "$build/$msi"
r2q_sha256sums "$build" rivo2quildo-windows.zip "$msi" ui/rivo2quildo.exe cli/rivo2quildo-cli.exe

for f in ui/rivo2quildo.exe cli/rivo2quildo-cli.exe rivo2quildo-windows.zip "$msi"; do
  printf '%s/%s: %s bytes\n' "$build" "$f" "$(stat -c %s "$build/$f")"
done
