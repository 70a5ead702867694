#!/usr/bin/env bash
# A first build with CMake's Makefile generator and every core at once: the
# generated files (the icon's sizes) must be made before whatever reads them,
# in whichever order make takes the targets. Built once from scratch, without
# the tests and without optimisation, to stay cheap.
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/install-deps.sh base gui

build=$(mktemp -d)
trap 'rm -rf "$build"' EXIT
cmake -S . -B "$build" -G "Unix Makefiles" -DR2Q_TESTS=OFF -DCMAKE_BUILD_TYPE= >/dev/null
make -C "$build" -j"$(nproc)" --no-print-directory >"$build/make.log" 2>&1 ||
  { tail -n 30 "$build/make.log" >&2; echo "45-makefiles: make -j$(nproc) failed from scratch" >&2; exit 1; }
[ -x "$build/ui/rivo2quildo" ] && [ -x "$build/cli/rivo2quildo-cli" ] ||
  { echo "45-makefiles: the programs were not built" >&2; exit 1; }
echo "45-makefiles: configured and built from scratch with Unix Makefiles, make -j$(nproc)"
