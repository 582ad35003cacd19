#!/usr/bin/env bash
# The random-input soak: one headless run of the sanitizer build through the menus and the levels
# with random axes, keys (Escape and P among them), drags and clicks on live objects. Fails on a
# non-zero exit, on any sanitizer report, or when memory grows after warm-up: the resident memory
# at the end must be within 10% of that at a tenth of the run.
#
# Usage: tools/soak-input.sh BUILD FRAMES [SEED]   (e.g. tools/soak-input.sh build/asan 50000)
set -euo pipefail

build=${1:?usage: tools/soak-input.sh BUILD FRAMES [SEED]}
frames=${2:?usage: tools/soak-input.sh BUILD FRAMES [SEED]}
seed=${3:-1}
exe=$build/sightline
[[ -x "$exe" ]] || { echo "soak-input: no $exe (build it first)" >&2; exit 2; }
((frames >= 10)) || { echo "soak-input: FRAMES must be at least 10" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# ASan holds freed memory back until its quarantine is full; a small one fills during warm-up,
# so what grows after it is the game's own. Leak checking stays on (the exit report).
export ASAN_OPTIONS=${SOAK_ASAN_OPTIONS:-quarantine_size_mb=8:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

start=$SECONDS
rc=0
# Every level unlocked, so the level list leads into both gameplay scenes.
"$exe" --headless --quiet --network offline --random-input "$seed" --frames "$frames" \
  --pref TotalLevelsUnlocked=11 --data-dir "$work/data" --log "$work/game.log" \
  >"$work/stdout" 2>"$work/stderr" || rc=$?
secs=$((SECONDS - start))

fail() {
  echo "soak-input: FAILED: $*" >&2
  echo "soak-input: replay with: $exe --headless --random-input $seed --frames $frames --pref TotalLevelsUnlocked=11" >&2
  tail -n 40 "$work/stderr" | sed 's/^/    /' >&2
  exit 1
}

if grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:|SUMMARY: (Address|Leak|UndefinedBehavior)Sanitizer' "$work/stderr"; then
  fail "a sanitizer report (exit $rc)"
fi
((rc == 0)) || fail "exit $rc"

mapfile -t rss < <(sed -n 's/.*random input: frame \([0-9]*\), resident memory \([0-9]*\) kB.*/\1 \2/p' "$work/game.log")
((${#rss[@]} == 2)) || fail "the run logged ${#rss[@]} memory checkpoints, expected 2"
read -r warmFrame warmKb <<<"${rss[0]}"
read -r endFrame endKb <<<"${rss[1]}"
scenes=$(sed -n 's/.*random input: \(.*\)$/\1/p' "$work/game.log" | grep -v 'resident memory' | tail -n 1)
growth=$(awk -v a="$warmKb" -v b="$endKb" 'BEGIN { printf "%+.1f", (b - a) * 100 / a }')
fps=$(awk -v f="$frames" -v s="$secs" 'BEGIN { printf "%.0f", (s > 0 ? f / s : f) }')

echo "soak-input: seed $seed, $frames frames in ${secs}s ($fps frames/s); $scenes"
echo "soak-input: resident memory ${warmKb} kB at frame $warmFrame, ${endKb} kB at frame $endFrame ($growth%)"
if ((endKb * 10 > warmKb * 11)); then
  fail "memory grew by $growth% after warm-up (limit +10%)"
fi
# Random taps should reach both gameplay scenes in a run of any length worth soaking.
if ! grep -q 'Level 2' <<<"$scenes" || ! grep -q 'Level 3' <<<"$scenes"; then
  echo "soak-input: warning: the run did not enter both gameplay scenes; try more frames or another seed"
fi
echo "soak-input: ok, no sanitizer report, memory flat"
