#!/usr/bin/env bash
# A school's file, one fresh process per conversion: builds the bench preset,
# then times rivo2quildo-cli against the durable limit and mawk. Options go to
# small.py (--records N, repeatable; --rounds, --loops, --compare CLI;
# --readwrite LIMIT; --check-only).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh base bench
cmake --preset bench >/dev/null
cmake --build --preset bench
exec python3 bench/small.py --build build/bench "$@"
