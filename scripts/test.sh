#!/usr/bin/env bash
# Builds and runs every test: the extra suites of scripts/test.d first, then
# the native suite, whose CTest summary closes the run.
set -uo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh || exit 1
unset QT_QPA_PLATFORMTHEME

status=0
for stage in scripts/test.d/*.sh; do
  [ -e "$stage" ] || continue
  echo "=== $(basename "$stage")"
  bash "$stage" || { echo "=== $(basename "$stage") FAILED"; status=1; }
done

echo "=== native suite"
cmake --preset default >/dev/null &&
  cmake --build --preset default &&
  ctest --preset default || status=1
exit $status
