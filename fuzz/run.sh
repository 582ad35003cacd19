#!/usr/bin/env bash
# Runs each fuzz harness of a fuzz build for SECONDS, one after the other, on its corpus
# (kept in BUILD/fuzz/corpus between runs) and seeds, and prints the executions of each.
# Fails when a harness crashes, leaks, runs out of memory or times out; the input that did it
# is left in BUILD/fuzz/artifacts/<harness>/.
#
# Usage: fuzz/run.sh BUILD SECONDS [HARNESS...]   (default: every harness)
set -euo pipefail

build=${1:?usage: fuzz/run.sh BUILD SECONDS [HARNESS...]}
seconds=${2:?usage: fuzz/run.sh BUILD SECONDS [HARNESS...]}
shift 2
out=$build/fuzz
harnesses=("$@")
if ((${#harnesses[@]} == 0)); then
  harnesses=(scene input_script settings scene_list animator timeline)
fi

# One input may take this long before it counts as a hang; a scene that builds its 100,000
# objects under the sanitizers stays well inside it. Inputs are capped at 64 KB (the largest
# asset is 37 KB), so a long regression seed does not slow every mutation down.
timeout_s=${FUZZ_TIMEOUT:-10}
failed=()
total=0
mkdir -p "$out/logs"
for h in "${harnesses[@]}"; do
  exe=$out/fuzz_$h
  [[ -x "$exe" ]] || { echo "fuzz: no harness $exe (build the fuzz preset)" >&2; exit 2; }
  mkdir -p "$out/corpus/$h" "$out/artifacts/$h"
  log=$out/logs/$h.log
  rc=0
  "$exe" -max_total_time="$seconds" -timeout="$timeout_s" -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 \
    -dict="$out/dicts/$h.dict" -artifact_prefix="$out/artifacts/$h/" \
    "$out/corpus/$h" "$out/seeds/$h" >"$log" 2>&1 || rc=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  runs=${runs:-0}
  total=$((total + runs))
  corpus=$(find "$out/corpus/$h" -type f | wc -l)
  if ((rc == 0)); then
    printf 'fuzz: %-13s %10d executions in %ss, corpus %d inputs, ok\n' "$h" "$runs" "$seconds" "$corpus"
  else
    printf 'fuzz: %-13s %10d executions, FAILED (exit %d); log %s\n' "$h" "$runs" "$rc" "$log"
    grep -E '^==[0-9]+==ERROR|^SUMMARY|runtime error|^fuzz: |deadly signal|Test unit written|ALARM|out-of-memory' "$log" | head -n 12 | sed 's/^/    /'
    failed+=("$h")
  fi
done
echo "fuzz: ${#harnesses[@]} harnesses, $total executions, ${#failed[@]} failed${failed:+: ${failed[*]}}"
((${#failed[@]} == 0))
