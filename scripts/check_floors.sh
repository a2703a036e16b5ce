#!/usr/bin/env bash
# Fails when a file of the driver core includes a header of a floor above its
# own, or when a floor's tests include a floor above the one they test. The
# floors, from the bottom: include firmware print devpath topology handoff
# padding driver.
#
#   scripts/check_floors.sh [ROOT]     check the tree at ROOT (default: this one)
#   scripts/check_floors.sh --self-test  check that an injected upward include is caught
set -euo pipefail

floors=(include firmware print devpath topology handoff padding driver)

rank_of() {
  local i
  for i in "${!floors[@]}"; do
    [ "${floors[$i]}" = "$1" ] && { echo "$i"; return; }
  done
  echo -1
}

# Prints one line per include in DIR's files that names a floor ranked above
# RANK, a folder outside the core other than those ALLOWED (a blank-separated
# list), or a path that climbs with "..". Returns non-zero when there is any.
check_dir() {
  local root=$1 dir=$2 rank=$3 allowed=$4 found=0 file line path target target_rank
  [ -d "$root/$dir" ] || return 0
  while IFS= read -r -d '' file; do
    while IFS= read -r line; do
      path=${line#*\"}
      path=${path%%\"*}
      target=${path%%/*}
      target_rank=$(rank_of "$target")
      if [[ "$path" == *..* ]]; then
        echo "check_floors: ${file#"$root"/}: includes $path, a path that climbs out of the tree's names" >&2
        found=1
      elif [[ "$path" != */* ]]; then
        continue
      elif ((target_rank > rank)); then
        echo "check_floors: ${file#"$root"/}: includes $target/, a floor above ${floors[$rank]}/" >&2
        found=1
      elif ((target_rank < 0)) && [[ " $allowed " != *" $target "* ]]; then
        echo "check_floors: ${file#"$root"/}: includes $target/, which ${dir}/ may not use" >&2
        found=1
      fi
    done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
  done < <(find "$root/$dir" -maxdepth 2 \( -name '*.h' -o -name '*.cpp' \) -print0)
  return $found
}

check_tree() {
  local root=$1 failed=0 i
  for i in "${!floors[@]}"; do
    check_dir "$root" "${floors[$i]}" "$i" "" || failed=1
    check_dir "$root" "tests/${floors[$i]}" "$i" "sim tests" || failed=1
  done
  return $failed
}

if [ "${1:-}" = "--self-test" ]; then
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  mkdir -p "$scratch/topology" "$scratch/padding"
  printf '#include "topology/bridge_search.h"\n' >"$scratch/padding/ok.cpp"
  check_tree "$scratch" || { echo "check_floors: self-test: a downward include was refused" >&2; exit 1; }
  for bad in '#include "padding/padding_cache.h"' '#include "sim/hardware/hardware.h"' \
             '#include "../padding/padding_cache.h"'; do
    printf '%s\n' "$bad" >"$scratch/topology/upward.cpp"
    if check_tree "$scratch" 2>/dev/null; then
      echo "check_floors: self-test: $bad in topology/ was not caught" >&2
      exit 1
    fi
  done
  echo "check_floors: self-test passed"
  exit 0
fi

root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
check_tree "$root"
echo "check_floors: every include points down"
