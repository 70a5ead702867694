#!/usr/bin/env bash
# Builds the program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh base gui
cmake --preset default >/dev/null
cmake --build --preset default --target rivo2quildo-cli
# Until the window exists: convert the sample extraction.
build/default/cli/rivo2quildo-cli examples/extraction-rivo.csv examples/import-quildo.csv
echo "examples/import-quildo.csv:"
cat examples/import-quildo.csv
