#!/usr/bin/env bash
# Builds the tool and runs it on the built-in default platform, or with the
# arguments given (`scripts/run.sh simulate examples/switch-chain.json`). It
# runs in the caller's directory, so paths are taken from where you stand;
# an argument --efi (or --efi=IMAGE) builds the driver image first.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

# Runs a build step in the repository, showing its output only when it fails.
build() {
  local log
  log=$(mktemp)
  if ! (cd "$root" && "$@") >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    echo "run.sh: '$*' failed" >&2
    exit 1
  fi
  rm -f "$log"
}

"$root/scripts/bootstrap.sh"
build cmake --preset host
build cmake --build --preset host --target hpcpad
for arg in "$@"; do
  if [[ $arg == --efi || $arg == --efi=* ]]; then
    build cmake --preset efi
    build cmake --build --preset efi
    break
  fi
done

if (($#)); then
  exec "$root/build/host/hpcpad" "$@"
fi
exec "$root/build/host/hpcpad" simulate
