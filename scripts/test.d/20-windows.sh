#!/usr/bin/env bash
# The Windows programs: cross-built with MinGW-w64, then every test (core,
# files, command line, window) run under Wine in a fresh prefix, headless
# under Xvfb. Leaves build/mingw/rivo2quildo-windows.zip (the two .exe).
# R2Q_MINGW_BUILD (default build/mingw) may be set.
set -uo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
build=${R2Q_MINGW_BUILD:-build/mingw}

R2Q_MINGW_BUILD="$build" scripts/build-windows.sh || exit 1
cmake --build "$build" || exit 1   # the tests

source scripts/test.d/lib/wine-prefix.sh
r2q_wine_env "$root/$build/wineprefix"

# Everything inside one X server, so that the prefix's desktop process and
# the tests see the same display.
inner=$(cat <<'INNER'
set -uo pipefail
started=$(date +%s%N)
source scripts/test.d/lib/wine-prefix.sh
r2q_wine_prefix_create || exit 1
# One server and its services for the whole run, started here: started by
# the first test instead, they would hold that test's output pipe open and
# CTest would wait for them.
wineserver -p
wine cmd /c exit >/dev/null 2>&1 </dev/null
ready=$(date +%s%N)
ctest --test-dir "$R2Q_BUILD" --output-on-failure -j 4
status=$?
wineserver -k 2>/dev/null
finished=$(date +%s%N)
echo "Wine: prefix set-up $(( (ready - started) / 1000000 )) ms, tests $(( (finished - ready) / 1000000 )) ms"
exit $status
INNER
)
export R2Q_BUILD="$build"
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c "$inner"
