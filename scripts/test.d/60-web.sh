#!/usr/bin/env bash
# The offline page: rtl and core's pure suites built with em++ and run under
# node; the page's module in node against the native command line's bytes
# (the example, 20 MB generated, UTF-8 and UTF-16, the runs that give no
# file); then the page itself from file:// in headless Chromium and Firefox
# ESR, driven by puppeteer-core inside a network namespace of their own.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
scripts/install-deps.sh base web

# The command line to compare with, and the generated 20 MB input.
native=build/web-native
cmake -S . -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Release -DR2Q_GUI=OFF -DR2Q_TESTS=OFF >/dev/null
cmake --build "$native" -j4 --target rivo2quildo-cli >/dev/null
samples=$root/$native/samples
mkdir -p "$samples"
if [ ! -s "$samples/20M.csv" ]; then
  g++ -O2 -std=c++20 -Ibench -o "$native/gen_extraction" bench/gen_extraction.cpp bench/Extraction.cpp
  "$native/gen_extraction" 20M "$samples/20M.csv"
fi

scripts/build-web.sh -DR2Q_CLI="$root/$native/cli/rivo2quildo-cli" -DR2Q_SAMPLES="$samples"
NODE_PATH=/usr/share/nodejs ctest --preset web

# puppeteer-core from npm, as locked, into the build folder; it downloads no browser.
driver=build/web/browser
mkdir -p "$driver"
cp tests/web/browser/package.json tests/web/browser/package-lock.json tests/web/browser/browsers.test.mjs \
   tests/web/browser/orca-drive.mjs tests/web/browser/orca.py "$driver/"
if ! cmp -s tests/web/browser/package-lock.json "$driver/node_modules/.package-lock.json" 2>/dev/null ||
   [ ! -d "$driver/node_modules/puppeteer-core" ]; then
  (cd "$driver" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error >/dev/null)
fi
echo "60-web: Chromium and Firefox ESR on file://$root/build/web/web/rivo2quildo.html"
cd "$driver"
R2Q_PAGE="$root/build/web/web/rivo2quildo.html" R2Q_CLI="$root/$native/cli/rivo2quildo-cli" \
  R2Q_EXAMPLE="$root/examples/extraction-rivo.csv" PUPPETEER_SKIP_DOWNLOAD=1 \
  unshare -n sh -c 'ip link set lo up && exec node --test --test-reporter=tap browsers.test.mjs'
# orca: one at a time (one orca per user), each run ending what it started.
for browser in chromium firefox; do
  echo "60-web: orca in $browser"
  R2Q_ORCA_PY="$root/tests/window/orca.py" unshare -n sh -c 'ip link set lo up && exec dbus-run-session -- python3 orca.py "$0" "$1" "$2"' \
    "$browser" "$root/build/web/web/rivo2quildo.html" "$root/examples/extraction-rivo.csv" \
    2> >(grep -v '^dbus-daemon' >&2) || { status=$?; [ "$status" -eq 77 ] || exit "$status"; }
done
