#!/usr/bin/env bash
# Builds the tool and runs it on the built-in default platform (or on the
# arguments given, e.g. `scripts/run.sh simulate examples/switch-chain.json`).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
cmake --preset host >/dev/null
cmake --build --preset host --target hpcpad >/dev/null
if (($#)); then
  exec build/host/hpcpad "$@"
fi
exec build/host/hpcpad simulate
