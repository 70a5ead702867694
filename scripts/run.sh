#!/usr/bin/env bash
# Builds the window program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh base gui
cmake --preset default >/dev/null
cmake --build --preset default --target rivo2quildo
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: pas d'affichage (DISPLAY vide) ; le programme est build/default/ui/rivo2quildo" >&2
  exit 1
fi
exec build/default/ui/rivo2quildo
