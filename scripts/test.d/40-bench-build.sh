#!/usr/bin/env bash
# The benchmarks are built (never timed here), and their awk twin of the
# conversion is checked byte for byte against rivo2quildo-cli on a small
# synthetic extraction and on school-sized ones (300 and 30 records, through
# the launcher that makes fsync free too), so that the benchmarks stay
# comparable.
# R2Q_BENCH_BUILD (default build/bench) may be set.
set -uo pipefail
cd "$(dirname "$0")/../.."
build=${R2Q_BENCH_BUILD:-build/bench}

cmake --preset bench -B "$build" >/dev/null || exit 1
cmake --build "$build" || exit 1
python3 bench/e2e.py --build "$build" --size 2M --check-only &&
python3 bench/small.py --build "$build" --check-only
