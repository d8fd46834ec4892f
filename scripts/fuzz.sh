#!/usr/bin/env bash
# Runs each libFuzzer target of the fuzz preset for a bounded time (seconds, default 25) on a
# scratch copy of its committed seed corpus, and fails on any finding (a crash, a sanitizer
# report, a leak, a run over 10 s). Prints each target's executions per second.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-25}
build=build/fuzz
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for target in scenario script class_file mesh_file module; do
  mkdir -p "$work/$target"
  log="$work/$target.log"
  # New inputs go to the scratch folder, never into the committed corpus.
  if "$build/fuzz/${target}_fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
      -print_final_stats=1 -artifact_prefix="$work/$target-" \
      "$work/$target" "fuzz/corpus/$target" >"$log" 2>&1; then
    result=clean
  else
    result=FINDING
    status=1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1)
  echo "fuzz ${target}_fuzzer: $result, ${runs:-0} runs, ${speed:-0} exec/s, ${cov:-cov: ?}"
  if [ "$result" != clean ]; then
    tail -n 60 "$log"
    for a in "$work/$target"-*; do
      [ -e "$a" ] && cp "$a" . && echo "kept the input that failed: ./$(basename "$a")"
    done
  fi
done
exit $status
