#!/usr/bin/env bash
# Runs each fuzz harness of a fuzz build for SECONDS on its corpus (kept in BUILD/fuzz/corpus
# between runs) and seeds, as many at once as there are cores (FUZZ_JOBS= sets it; each harness
# is one process on one core), and prints the executions of each.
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
parallel=${FUZZ_JOBS:-$(nproc)}
((parallel >= 1)) || parallel=1
mkdir -p "$out/logs"

# Runs one harness and leaves "EXIT_CODE EXECUTIONS" in its result file; it never fails itself, so
# waiting for it cannot end the script early.
run_one() {
  local h=$1 exe=$out/fuzz_$1 log=$out/logs/$1.log rc=0 runs
  "$exe" -max_total_time="$seconds" -timeout="$timeout_s" -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 \
    -dict="$out/dicts/$h.dict" -artifact_prefix="$out/artifacts/$h/" \
    "$out/corpus/$h" "$out/seeds/$h" >"$log" 2>&1 || rc=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  echo "$rc ${runs:-0}" >"$out/logs/$h.result"
}

for h in "${harnesses[@]}"; do
  [[ -x "$out/fuzz_$h" ]] || { echo "fuzz: no harness $out/fuzz_$h (build the fuzz preset)" >&2; exit 2; }
  mkdir -p "$out/corpus/$h" "$out/artifacts/$h"
  rm -f "$out/logs/$h.result"
done
running=0
for h in "${harnesses[@]}"; do
  run_one "$h" &
  running=$((running + 1))
  if ((running >= parallel)); then
    wait -n
    running=$((running - 1))
  fi
done
wait

failed=()
total=0
for h in "${harnesses[@]}"; do
  log=$out/logs/$h.log
  read -r rc runs <"$out/logs/$h.result"
  total=$((total + runs))
  corpus=$(find "$out/corpus/$h" -type f | wc -l)
  if ((rc == 0)); then
    printf 'fuzz: %-13s %10d executions in %ss, corpus %d inputs, ok\n' "$h" "$runs" "$seconds" "$corpus"
  else
    printf 'fuzz: %-13s %10d executions, FAILED (exit %d); log %s\n' "$h" "$runs" "$rc" "$log"
    grep -E '^==[0-9]+==ERROR|^SUMMARY|runtime error|^fuzz: |deadly signal|Test unit written|ALARM|out-of-memory' "$log" | head -n 12 | sed 's/^/    /' || true
    failed+=("$h")
  fi
done
echo "fuzz: ${#harnesses[@]} harnesses, $total executions, ${#failed[@]} failed${failed:+: ${failed[*]}}"
((${#failed[@]} == 0))
