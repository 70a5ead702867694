#!/usr/bin/env bash
# The whole test suite built with AddressSanitizer and UndefinedBehaviorSanitizer
# (LeakSanitizer included): any report fails its test and so the stage.
# R2Q_ASAN_BUILD (default build/asan) may be set.
set -uo pipefail
cd "$(dirname "$0")/../.."
build=${R2Q_ASAN_BUILD:-build/asan}
supp="$PWD/scripts/sanitizers"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export QT_QPA_PLATFORM=offscreen
unset QT_QPA_PLATFORMTHEME

cmake --preset asan -B "$build" >/dev/null || exit 1
cmake --build "$build" || exit 1
ctest --test-dir "$build" --output-on-failure -j 8
