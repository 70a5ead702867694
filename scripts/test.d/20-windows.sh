#!/usr/bin/env bash
# The Windows programs: cross-built with MinGW-w64, then every test (core,
# files, command line, window) run under Wine in a fresh prefix, headless
# under Xvfb. The packages are stage 21's.
# R2Q_MINGW_BUILD (default build/mingw) may be set.
set -uo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
build=${R2Q_MINGW_BUILD:-build/mingw}

scripts/install-deps.sh base windows || exit 1
cmake --preset mingw -B "$build" >/dev/null || exit 1
cmake --build "$build" || exit 1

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
# The window tests again at 120 and 144 dpi (layout, faces, bold): the prefix's dpi, read
# when the server starts.
for dpi in 120 144; do
  wineserver -k 2>/dev/null; wineserver -w
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d $dpi /f >/dev/null 2>&1
  wineserver -w
  echo "window tests at $dpi dpi"
  R2Q_EXPECT_DPI=$dpi wine "$R2Q_BUILD/tests/window/window_tests.exe" \
    --gtest_brief=1 </dev/null || status=1
done
wineserver -k 2>/dev/null
finished=$(date +%s%N)
echo "Wine: prefix set-up $(( (ready - started) / 1000000 )) ms, tests $(( (finished - ready) / 1000000 )) ms"
exit $status
INNER
)
export R2Q_BUILD="$build"
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c "$inner"
