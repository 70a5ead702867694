#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each for a bounded time, all at once;
# any finding (crash, sanitizer report, broken property, leak, timeout) fails
# the stage and leaves its input under BUILD/artifacts/TARGET/.
# R2Q_FUZZ_SECONDS (default 60) and R2Q_FUZZ_BUILD (default build/fuzz) may
# be set.
set -uo pipefail
cd "$(dirname "$0")/../.."
seconds=${R2Q_FUZZ_SECONDS:-60}
build=${R2Q_FUZZ_BUILD:-build/fuzz}
targets=(fuzz_decoupe_chaine fuzz_convertir_ligne fuzz_line_splitter)

cmake --preset fuzz -B "$build" >/dev/null || exit 1
cmake --build "$build" --target "${targets[@]}" || exit 1

pids=()
for t in "${targets[@]}"; do
  # A fresh working corpus each time: the seeds in git stay as written.
  work="$build/corpus/$t"
  rm -rf "$work" "$build/artifacts/$t"
  mkdir -p "$work" "$build/artifacts/$t"
  dict=()
  [ -f "fuzz/$t.dict" ] && dict=(-dict="fuzz/$t.dict")
  "$build/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/$t/" "${dict[@]}" \
    "$work" "fuzz/corpus/$t" >"$build/$t.log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/$t.log" | grep -o '[0-9]*$')
    echo "$t: clean, ${runs:-?} executions in ${seconds} s"
  else
    echo "$t: FINDING (log $build/$t.log, input in $build/artifacts/$t/)"
    tail -n 40 "$build/$t.log"
    status=1
  fi
done
exit $status
