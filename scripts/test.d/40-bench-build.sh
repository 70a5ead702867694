#!/usr/bin/env bash
# The benchmarks are built (never timed here), and their awk twin of the
# conversion is checked byte for byte against rivo2quildo-cli on a small
# synthetic extraction, so that the end-to-end benchmark stays comparable.
# R2Q_BENCH_BUILD (default build/bench) may be set.
set -uo pipefail
cd "$(dirname "$0")/../.."
build=${R2Q_BENCH_BUILD:-build/bench}

cmake --preset bench -B "$build" >/dev/null || exit 1
cmake --build "$build" || exit 1
python3 bench/e2e.py --build "$build" --size 2M --check-only
