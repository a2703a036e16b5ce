#!/usr/bin/env bash
# Fails when a file includes a header above its own floor or room, or when a
# floor's or room's library needs a symbol that only a floor or room above it
# defines.
#
# The driver core's floors, from the bottom: include firmware print devpath
# topology handoff padding driver. A core file includes its own floor and the
# floors below it, and of the compiler's headers only <stdint.h>, <stddef.h>
# and <stdarg.h>; a floor's tests may include sim/ and tests/ as well.
# The tool's rooms (tools/), from the bottom: text files platform lspci live fit
# report image package commands. A room includes the core, sim/, its own room
# and the rooms below it, and any library header. Both "..." and <...>
# includes are read.
#
#   scripts/check_floors.sh [ROOT]             check the includes of the tree at ROOT
#   scripts/check_floors.sh --closure [BUILD]  check the built libraries in BUILD
#                                              (default: build/host) for upward symbols
#   scripts/check_floors.sh --self-test        show an upward include and an upward
#                                              call refused
set -euo pipefail

floors=(include firmware print devpath topology handoff padding driver)
rooms=(text files platform lspci live fit report image package commands)
# Folders of the tree an include may name (anything else is a library's).
tree_folders=" ${floors[*]} sim tools tests bench fuzz "

index_of() {
  local name=$1 i
  shift
  local list=("$@")
  for i in "${!list[@]}"; do
    [ "${list[$i]}" = "$name" ] && { echo "$i"; return; }
  done
  echo -1
}

# The path of every include of FILE, one a line: "Q path" for "..." and
# "A path" for <...>.
includes_of() {
  sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]*)".*/Q \1/p;
           s/^[[:space:]]*#[[:space:]]*include[[:space:]]*<([^>]*)>.*/A \1/p' "$1"
}

# Why a core file (of floor RANK, which may use the folders in ALLOWED) may
# not include PATH (an angle include when ANGLE is 1); empty when it may.
core_refusal() {
  local path=$1 angle=$2 rank=$3 allowed=$4 target
  target=${path%%/*}
  if [[ "$path" != */* ]]; then
    if ((angle)) && [[ " stdint.h stddef.h stdarg.h " != *" $path "* ]] &&
      [[ " $allowed " != *" sim "* ]]; then
      echo "includes <$path>, a library header the freestanding core may not use"
    fi
  elif (($(index_of "$target" "${floors[@]}") > rank)); then
    echo "includes $target/, a floor above ${floors[$rank]}/"
  elif (($(index_of "$target" "${floors[@]}") < 0)) && [[ " $allowed " != *" $target "* ]]; then
    if ((angle)) && [[ "$tree_folders" != *" $target "* ]]; then
      [[ " $allowed " == *" sim "* ]] || echo "includes <$path>, a library header"
    else
      echo "includes $target/, which its folder may not use"
    fi
  fi
}

# Why a file of room RANK may not include PATH; empty when it may.
room_refusal() {
  local path=$1 angle=$2 rank=$3 target room
  target=${path%%/*}
  [[ "$path" == */* ]] || return 0
  if [ "$target" = tools ]; then
    room=${path#tools/}
    room=${room%%/*}
    if (($(index_of "$room" "${rooms[@]}") < 0)); then
      echo "includes tools/$room/, which is no room"
    elif (($(index_of "$room" "${rooms[@]}") > rank)); then
      echo "includes tools/$room/, a room above tools/${rooms[$rank]}/"
    fi
  elif [[ "$tree_folders" == *" $target "* ]]; then
    if (($(index_of "$target" "${floors[@]}") < 0)) && [ "$target" != sim ]; then
      echo "includes $target/, which a room may not use"
    fi
  elif ((!angle)); then
    echo "includes \"$path\", which names no folder of the tree"
  fi
}

# Checks every file of DIR (under ROOT) with REFUSAL (core_refusal or
# room_refusal) and its ARGS. Prints one line per refused include; returns
# non-zero when there is any.
check_dir() {
  local root=$1 dir=$2 refusal=$3 found=0 file kind path why
  shift 3
  [ -d "$root/$dir" ] || return 0
  while IFS= read -r -d '' file; do
    while read -r kind path; do
      if [[ "$path" == *..* ]]; then
        why="includes $path, a path that climbs out of the tree's names"
      else
        why=$("$refusal" "$path" "$([ "$kind" = A ] && echo 1 || echo 0)" "$@")
      fi
      if [ -n "$why" ]; then
        echo "check_floors: ${file#"$root"/}: $why" >&2
        found=1
      fi
    done < <(includes_of "$file")
  done < <(find "$root/$dir" -maxdepth 2 \( -name '*.h' -o -name '*.cpp' \) -print0)
  return $found
}

check_tree() {
  local root=$1 failed=0 i
  for i in "${!floors[@]}"; do
    check_dir "$root" "${floors[$i]}" core_refusal "$i" "" || failed=1
    check_dir "$root" "tests/${floors[$i]}" core_refusal "$i" "sim tests" || failed=1
  done
  for i in "${!rooms[@]}"; do
    check_dir "$root" "tools/${rooms[$i]}" room_refusal "$i" || failed=1
  done
  return $failed
}

# The libraries of BUILD from the bottom: the floors, then the rooms (the
# simulator's sit between them and are not ranked: a floor may call the
# simulated hardware's reads, as the image calls its own).
libraries_of() {
  local build=$1 name
  for name in "${floors[@]:1}"; do echo "$build/libhpcpad_$name.a"; done
  for name in "${rooms[@]}"; do echo "$build/libhpcpad_tool_$name.a"; done
}

# Every symbol LIBRARY defines outright (not weakly: inline functions and
# templates are defined wherever they are used).
strong_symbols() {
  nm -g --defined-only "$1" | awk 'NF == 3 && $2 ~ /^[TDBRC]$/ { print $3 }' | sort -u
}
# Every symbol LIBRARY needs that none of its own objects defines.
needed_symbols() {
  comm -23 <(nm -u "$1" | awk '$1 == "U" { print $2 }' | sort -u) \
    <(nm -g --defined-only "$1" | awk 'NF == 3 { print $3 }' | sort -u)
}

# Fails when a library of BUILD needs a symbol defined only in a library
# above it, as the whole archive would be linked: a lower test that never
# pulls the object in would not show it.
check_closure() {
  local build=$1 failed=0 libraries i j symbol
  mapfile -t libraries < <(libraries_of "$build")
  for i in "${!libraries[@]}"; do
    [ -f "${libraries[$i]}" ] || { echo "check_floors: ${libraries[$i]} is not built" >&2; return 1; }
  done
  local work
  work=$(mktemp -d)
  for i in "${!libraries[@]}"; do
    strong_symbols "${libraries[$i]}" >"$work/defined.$i"
    needed_symbols "${libraries[$i]}" >"$work/needed.$i"
  done
  for i in "${!libraries[@]}"; do
    for ((j = 0; j <= i; ++j)); do cat "$work/defined.$j"; done | sort -u >"$work/below"
    comm -23 "$work/needed.$i" "$work/below" >"$work/missing"
    for ((j = i + 1; j < ${#libraries[@]}; ++j)); do
      while IFS= read -r symbol; do
        echo "check_floors: $(basename "${libraries[$i]}") needs $(c++filt "$symbol"), defined only" \
          "above it in $(basename "${libraries[$j]}")" >&2
        failed=1
      done < <(comm -12 "$work/missing" "$work/defined.$j")
    done
  done
  rm -rf "$work"
  return $failed
}

# A scratch build of every library, empty but two: padding's object defines
# FindPaddingCacheRow and topology's defines Search. DIRECTION "down": the
# padding function calls Search; "up": Search calls the padding function.
build_two_floors() {
  local dir=$1 direction=$2 name
  mkdir -p "$dir"
  if [ "$direction" = down ]; then
    printf 'int Search(int);\nint FindPaddingCacheRow(int x) { return Search(x); }\n' >"$dir/row.cpp"
    printf 'int Search(int x) { return x; }\n' >"$dir/search.cpp"
  else
    printf 'int FindPaddingCacheRow(int x) { return x; }\n' >"$dir/row.cpp"
    printf 'int FindPaddingCacheRow(int);\nint Search(int x) { return FindPaddingCacheRow(x); }\n' \
      >"$dir/search.cpp"
  fi
  clang++ -c "$dir/row.cpp" -o "$dir/row.o"
  clang++ -c "$dir/search.cpp" -o "$dir/search.o"
  while read -r name; do
    rm -f "$name"
    case $(basename "$name") in
      libhpcpad_topology.a) ar rcs "$name" "$dir/search.o" ;;
      libhpcpad_padding.a) ar rcs "$name" "$dir/row.o" ;;
      *) ar rcs "$name" ;;
    esac
  done < <(libraries_of "$dir")
}

self_test() {
  # Global: the exit trap reads it after the function has returned.
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  mkdir -p "$scratch/topology" "$scratch/padding" "$scratch/tools/fit" "$scratch/tools/text"
  printf '#include "topology/bridge_search.h"\n#include <stdint.h>\n' >"$scratch/padding/ok.cpp"
  printf '#include "tools/text/hex_text.h"\n#include <padding/padding_cache.h>\n#include <vector>\n' \
    >"$scratch/tools/fit/ok.cpp"
  check_tree "$scratch" || { echo "check_floors: self-test: a downward include was refused" >&2; exit 1; }
  local bad
  for bad in 'topology/:#include "padding/padding_cache.h"' 'topology/:#include <padding/padding_cache.h>' \
    'topology/:#include "sim/hardware/hardware.h"' 'topology/:#include "../padding/padding_cache.h"' \
    'topology/:#include <vector>' 'tools/text/:#include "tools/fit/plug.h"' \
    'tools/text/:#include <tools/commands/commands.h>' 'tools/text/:#include "tests/tools/command_run.h"'; do
    local dir=${bad%%:*} line=${bad#*:}
    printf '%s\n' "$line" >"$scratch/${dir}upward.cpp"
    if check_tree "$scratch" 2>/dev/null; then
      echo "check_floors: self-test: $line in $dir was not caught" >&2
      exit 1
    fi
    rm "$scratch/${dir}upward.cpp"
  done
  build_two_floors "$scratch/down" down
  check_closure "$scratch/down" || { echo "check_floors: self-test: a downward call was refused" >&2; exit 1; }
  build_two_floors "$scratch/up" up
  if check_closure "$scratch/up" 2>/dev/null; then
    echo "check_floors: self-test: a topology object calling FindPaddingCacheRow was not caught" >&2
    exit 1
  fi
  echo "check_floors: self-test passed"
}

case "${1:-}" in
  --self-test)
    self_test
    ;;
  --closure)
    build=${2:-$(cd "$(dirname "$0")/.." && pwd)/build/host}
    check_closure "$build"
    echo "check_floors: no library needs a symbol from above it"
    ;;
  *)
    root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
    check_tree "$root"
    echo "check_floors: every include points down"
    ;;
esac
