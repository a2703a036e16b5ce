#!/usr/bin/env bash
# Compares what two built trees' tools write, byte for byte: for a change
# meant to leave behaviour alone. Each tree must have its host build
# (build/host/hpcpad) and its image (build/efi/hpcpad.efi).
#
#   scripts/compare_outputs.sh BASE_TREE NEW_TREE
#
# Compared, standard output, standard error and exit status of each command
# and every file it writes:
#   every example board: simulate, simulate --json, simulate --dump, and
#     simulate with the tree's own image (--efi);
#   every example device plugged at each hot-plug port of the default board
#     that it names in the report: simulate --plug, text and JSON;
#   every listing in ../shared/real/lspci: import, and simulate (text, JSON,
#     --dump) of the board it imports;
#   package of the base tree's image, with and without --volume.
# Prints one line per difference, the count compared and how many runs
# failed (alike in both trees when nothing differs); exits 1 on any
# difference.
set -uo pipefail

base=$(cd "$1" && pwd)
new=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")/.." && pwd)
real=$(realpath -m "$here/../shared/real/lspci")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
compared=0
differ=0
failed=0

# run TREE NAME ARGS...: runs TREE's tool in $work/TREE/NAME/, where ARGS
# may name files to write as @FILE; leaves out, err, status and the files.
run() {
  local tree=$1 name=$2
  shift 2
  local dir="$work/$(basename "$tree")-$([ "$tree" = "$base" ] && echo base || echo new)/$name"
  mkdir -p "$dir"
  local args=() arg
  for arg in "$@"; do args+=("${arg//@/$dir/}"); done
  (cd "$dir" && "$tree/build/host/hpcpad" "${args[@]//%IMAGE%/$tree/build/efi/hpcpad.efi}" \
    >out 2>err </dev/null; echo $? >status)
  # Paths of the tree and of this run's folder would differ in every line.
  sed -i "s|$tree|TREE|g; s|$dir|RUN|g" "$dir/out" "$dir/err"
}

# same NAME ARGS...: runs both trees and compares everything they left.
same() {
  local name=$1
  run "$base" "$@"
  run "$new" "$@"
  local a="$work/$(basename "$base")-base/$name" b="$work/$(basename "$new")-new/$name" file
  case $(cat "$a/status") in 0 | 3) ;; *) failed=$((failed + 1)) ;; esac
  for file in $(cd "$a" && ls); do
    compared=$((compared + 1))
    if ! cmp -s "$a/$file" "$b/$file"; then
      echo "compare_outputs: $name: $file differs" >&2
      differ=$((differ + 1))
    fi
  done
}

for board in "$here"/examples/*.json; do
  b=$(basename "$board" .json)
  same "board-$b-text" simulate "$board"
  same "board-$b-json" simulate --json "$board"
  same "board-$b-dump" simulate --dump @dump.txt "$board"
  same "board-$b-efi" simulate --efi %IMAGE% "$board"
done

for device in "$here"/examples/devices/*.json; do
  d=$(basename "$device" .json)
  for port in "PEG slot" "Thunderbolt port 0" "M.2 hot-plug slot" "bay 1" "dock bay 3" \
    "chassis slot"; do
    p=${port// /-}
    same "plug-$d-$p-text" simulate --plug "$port=$device"
    same "plug-$d-$p-json" simulate --json --plug "$port=$device"
  done
done

if [ -d "$real" ]; then
  for listing in "$real"/*.txt; do
    l=$(basename "$listing" .txt)
    same "import-$l" import "$listing"
    imported="$work/import-$l.json"
    cp "$work/$(basename "$base")-base/import-$l/out" "$imported"
    same "import-$l-text" simulate "$imported"
    same "import-$l-json" simulate --json "$imported"
    same "import-$l-dump" simulate --dump @dump.txt "$imported"
  done
else
  echo "compare_outputs: $real is absent; the lspci listings are not compared" >&2
fi

same "package" package "$base/build/efi/hpcpad.efi" -o @hpcpad.ffs
same "package-volume" package "$base/build/efi/hpcpad.efi" -o @hpcpad.ffs --volume @hpcpad.fd

echo "compare_outputs: $compared outputs compared, $differ differ" \
  "($failed of the base tree's runs exited neither 0 nor 3)"
[ "$differ" -eq 0 ]
