#!/usr/bin/env bash
# Builds the Debian package build/deb/rivo2quildo_<version>_amd64.deb: both
# programs, the offline page, the menu entry, the icon, the AppStream
# metainfo and the manual pages, from a Release build with Debian's hardening
# flags, and build/deb/SHA256SUMS of it.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/reproducible.sh
build=build/deb
scripts/install-deps.sh base gui deb
# The page first: its own compiler, its own flags.
scripts/build-web.sh >/dev/null
page=$PWD/build/web/web/rivo2quildo.html

# Debian's own compiler and linker flags (hardening, relro, bindnow).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
export CPPFLAGS="$(dpkg-buildflags --get CPPFLAGS)"
export CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $CPPFLAGS"
export LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DR2Q_TESTS=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr -DR2Q_WEB_PAGE="$page" >/dev/null
cmake --build "$build"
rm -f "$build"/rivo2quildo_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/rivo2quildo_*_amd64.deb)
r2q_sha256sums "$build" "$(basename "$deb")"
printf '%s: %s bytes\n' "$deb" "$(stat -c %s "$deb")"
