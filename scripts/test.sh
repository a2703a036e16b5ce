#!/usr/bin/env bash
# Builds the image and the host build and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
jobs=$(nproc)

echo "== image"
cmake --preset efi >/dev/null
cmake --build --preset efi -j "$jobs"

echo "== host"
cmake --preset host >/dev/null
cmake --build --preset host -j "$jobs"
ctest --preset host -j "$jobs"
