#!/usr/bin/env bash
# Builds the two Windows programs with MinGW-w64 and packs them:
# build/mingw/ui/rivo2quildo.exe, build/mingw/cli/rivo2quildo-cli.exe and
# build/mingw/rivo2quildo-windows.zip. R2Q_MINGW_BUILD may name another folder.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${R2Q_MINGW_BUILD:-build/mingw}
scripts/install-deps.sh base windows
cmake --preset mingw -B "$build" >/dev/null
cmake --build "$build" --target rivo2quildo rivo2quildo-cli
rm -f "$build/rivo2quildo-windows.zip"
zip -q -j "$build/rivo2quildo-windows.zip" "$build/ui/rivo2quildo.exe" "$build/cli/rivo2quildo-cli.exe"
for f in ui/rivo2quildo.exe cli/rivo2quildo-cli.exe rivo2quildo-windows.zip; do
  printf '%s/%s: %s bytes\n' "$build" "$f" "$(stat -c %s "$build/$f")"
done
