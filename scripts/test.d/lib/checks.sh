# Sourced by the stages of scripts/test.d that make many checks: every failed
# check is reported, and finish fails the stage with their count.

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
# check WHAT COMMAND...: WHAT is reported when COMMAND fails.
check() { local what=$1; shift; "$@" || fail "$what"; }
finish() { [ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }; }
