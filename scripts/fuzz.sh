#!/usr/bin/env bash
# Builds the fuzz targets and runs each one for a bounded time, starting from
# its seed corpus (fuzz/corpus/<target>/) and the inputs earlier runs kept
# (build/fuzz/corpus/<target>/). Any finding (a crash, a sanitizer report, a
# failed check, a leak, a timeout or running out of memory) fails the run and
# leaves the input as build/fuzz/<target>-crash-* (or -timeout-*, -oom-*).
#   scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]
# FUZZ_PARALLEL (default 2) targets run at once. A target's fuzz/<target>.options
# holds libFuzzer options of its own, one a line. Each target's temporary
# folders go under build/fuzz/tmp/<target>, removed however the run ends.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
shift || true
parallel=${FUZZ_PARALLEL:-2}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target fuzzers -j "${HPCPAD_JOBS:-$(nproc)}"

targets=("$@")
if ((${#targets[@]} == 0)); then
  for source in fuzz/fuzz_*.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi

# Runs one target; its outcome goes to build/fuzz/<target>.log and .result.
run_target() {
  local target=$1
  local work="build/fuzz/corpus/$target"
  local log="build/fuzz/$target.log"
  mkdir -p "$work"
  # The driver image, when the efi preset has built it, is a seed of the PE
  # reader's target; a build product, it is copied here and never committed.
  if [ "$target" = fuzz_pe_image ] && [ -f build/efi/hpcpad.efi ]; then
    cp build/efi/hpcpad.efi "$work/hpcpad.efi"
  fi
  local seeds=()
  [ -d "fuzz/corpus/$target" ] && seeds=("fuzz/corpus/$target")
  local options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048
                 -print_final_stats=1 -artifact_prefix="build/fuzz/$target-")
  [ -f "fuzz/$target.dict" ] && options+=(-dict="fuzz/$target.dict")
  if [ -f "fuzz/$target.options" ]; then
    while read -r option; do options+=("$option"); done <"fuzz/$target.options"
  fi
  local tmp="build/fuzz/tmp/$target"
  mkdir -p "$tmp"
  if TMPDIR="$PWD/$tmp" build/fuzz/"$target" "${options[@]}" "$work" "${seeds[@]}" >"$log" 2>&1; then
    local runs
    runs=$(grep -m1 'stat::number_of_executed_units' "$log" | awk '{print $2}')
    echo "fuzz: $target: clean, ${runs:-?} executions in ${seconds}s" >"build/fuzz/$target.result"
  else
    echo "fuzz: $target: FINDING (see $log)" >"build/fuzz/$target.result"
  fi
}

# Whatever a target left (it was interrupted or died) goes with the run; an
# interrupted run stops its targets first.
trap 'rm -rf build/fuzz/tmp' EXIT
trap 'kill $(jobs -p) 2>/dev/null; wait; exit 130' INT TERM

running=0
for target in "${targets[@]}"; do
  rm -f "build/fuzz/$target.result"
  run_target "$target" &
  running=$((running + 1))
  if ((running >= parallel)); then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

failed=0
for target in "${targets[@]}"; do
  result="build/fuzz/$target.result"
  if [ ! -f "$result" ]; then
    echo "fuzz: $target: did not run"
    failed=1
    continue
  fi
  cat "$result"
  if grep -q FINDING "$result"; then
    grep -v '^"' "build/fuzz/$target.log" | tail -n 40
    failed=1
  fi
done
exit $failed
