#!/usr/bin/env bash
# End-to-end benchmark: builds the bench preset, makes the synthetic 200 MB
# extraction once, checks that awk's output is byte-identical to ours, then
# times every program in turn, each right after a mawk run. Options go to
# e2e.py (--size, --runs, --out-dir, --compare CLI, repeatable; --short;
# --check-only).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh base bench
cmake --preset bench >/dev/null
cmake --build --preset bench
exec python3 bench/e2e.py --build build/bench "$@"
