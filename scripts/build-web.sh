#!/usr/bin/env bash
# Builds the offline page build/web/web/rivo2quildo.html (one file: the
# conversion's wasm, its script, its style and its icon) with Debian's
# emscripten, preset "web", and its SHA256SUMS beside it. Extra arguments go
# to the configure step; CMAKE_BUILD_PARALLEL_LEVEL, if set, is the job count.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/reproducible.sh
scripts/install-deps.sh base web
# emscripten 3.1.6 finds its own node modules there when node is not Debian's.
export NODE_PATH=/usr/share/nodejs
cmake --preset web "$@" >/dev/null
cmake --build --preset web -j"${CMAKE_BUILD_PARALLEL_LEVEL:-4}"
page=build/web/web/rivo2quildo.html
r2q_sha256sums build/web/web rivo2quildo.html
printf '%s: %s bytes\n' "$page" "$(stat -c %s "$page")"
