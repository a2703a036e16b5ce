#!/usr/bin/env bash
# Builds the fuzz targets and runs each one for a bounded time on its seed
# corpus (fuzz/corpus/<target>/). Any finding fails the run.
#   scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
shift || true

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target fuzzers -j "$(nproc)"

targets=("$@")
if ((${#targets[@]} == 0)); then
  for source in fuzz/fuzz_*.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi

failed=0
for target in "${targets[@]}"; do
  work="build/fuzz/corpus/$target"
  mkdir -p "$work"
  seeds=()
  [ -d "fuzz/corpus/$target" ] && seeds=("fuzz/corpus/$target")
  log="build/fuzz/$target.log"
  if build/fuzz/"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
       -print_final_stats=1 -artifact_prefix="build/fuzz/$target-" "$work" "${seeds[@]}" \
       >"$log" 2>&1; then
    runs=$(grep -m1 'stat::number_of_executed_units' "$log" | awk '{print $2}')
    echo "fuzz: $target: clean, ${runs:-?} executions in ${seconds}s"
  else
    echo "fuzz: $target: FINDING (see $log)"
    tail -n 40 "$log"
    failed=1
  fi
done
exit $failed
