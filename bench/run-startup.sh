#!/usr/bin/env bash
# Start-up benchmark: the window program against a bare Qt window, from
# process start to the first painted window, on Xvfb. Options go to startup.py.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh base gui bench
cmake --preset bench -B build/bench-gui -DR2Q_GUI=ON >/dev/null
cmake --build build/bench-gui --target rivo2quildo bare-qt-window first-window
exec python3 bench/startup.py --build build/bench-gui "$@"
