#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing.
# --browser installs instead the headless browser that only the picture's
# rendering test uses; it is large, so nothing else installs it.
set -euo pipefail

packages=(cmake ninja-build clang clang-format lld llvm libclang-rt-14-dev libgtest-dev libbenchmark-dev
          libfmt-dev nlohmann-json3-dev pciutils uefitool-cli python3-pefile sbsigntool openssl)
if [ "${1:-}" = "--browser" ]; then
  packages=(chromium fonts-dejavu-core python3)
fi
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done
if ((${#missing[@]})); then
  echo "bootstrap: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi
