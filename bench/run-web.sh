#!/usr/bin/env bash
# The offline page's goals, measured (not tested): its size, 20 MB and 200 MB
# from click to download against the command line's whole run, and the
# Chromium renderer's peak memory. Builds what it needs, like the web stage.
# Usage: bench/run-web.sh [--runs N] [--pause MS] (default 5 runs, the click at once after the choice)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
runs=5
pause=0
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --pause) pause=$2; shift 2 ;;
    *) echo "usage: $0 [--runs N] [--pause MS]" >&2; exit 2 ;;
  esac
done
native=build/web-native
cmake -S . -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Release -DR2Q_GUI=OFF -DR2Q_TESTS=OFF >/dev/null
cmake --build "$native" -j4 --target rivo2quildo-cli >/dev/null
samples=$root/$native/samples
mkdir -p "$samples"
g++ -O2 -std=c++20 -Ibench -o "$native/gen_extraction" bench/gen_extraction.cpp bench/Extraction.cpp
for size in 20M 200M; do
  [ -s "$samples/$size.csv" ] || "$native/gen_extraction" "$size" "$samples/$size.csv"
done
scripts/build-web.sh >/dev/null
driver=build/web/browser
mkdir -p "$driver"
cp tests/web/browser/package.json tests/web/browser/package-lock.json bench/web.mjs "$driver/"
[ -d "$driver/node_modules/puppeteer-core" ] ||
  (cd "$driver" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error >/dev/null)
cd "$driver"
unshare -n sh -c 'ip link set lo up && exec node web.mjs "$@"' sh "--pause=$pause" "$root/build/web/web/rivo2quildo.html" \
  "$root/$native/cli/rivo2quildo-cli" "$runs" "$samples/20M.csv" "$samples/200M.csv"
