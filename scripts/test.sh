#!/usr/bin/env bash
# Builds the image and the host build and runs every test, then the tests
# again under the sanitizers, then every fuzz target briefly.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
jobs=${HPCPAD_JOBS:-$(nproc)}
# The image is built below, so the image tests must run, not skip.
export HPCPAD_REQUIRE_IMAGE=1

echo "== floors and layout"
scripts/check_floors.sh --self-test
scripts/check_floors.sh
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
echo "clang-format: every source is laid out"

echo "== image"
cmake --preset efi >/dev/null
cmake --build --preset efi -j "$jobs"

echo "== host"
cmake --preset host >/dev/null
cmake --build --preset host -j "$jobs"
scripts/check_floors.sh --closure build/host
ctest --preset host -j "$jobs"
# One pass of the boot benchmark, so that a board it boots that stops booting
# cleanly fails here rather than when someone next measures.
build/host/boot_bench --benchmark_filter='BM_BootLargePlatform/0' --benchmark_min_time=0.01 >/dev/null
# The configuration reads the docs show are the ones the benchmark counts.
scripts/check_bench_figures.sh build/host/boot_bench

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer:
# any report fails its test. Only the test programs (and the tool they run)
# are built; the benchmarks are not.
echo "== asan"
cmake --preset asan >/dev/null
test_targets=()
for dir in tests/*/; do
  compgen -G "$dir*.cpp" >/dev/null && test_targets+=("test_$(basename "$dir")")
done
cmake --build --preset asan -j "$jobs" --target "${test_targets[@]}"
UBSAN_OPTIONS=print_stacktrace=1 ctest --preset asan -j "$jobs"

# Every fuzz target for 20 seconds (FUZZ_SECONDS), two at a time; any
# finding fails.
echo "== fuzz"
FUZZ_PARALLEL=2 scripts/fuzz.sh "${FUZZ_SECONDS:-20}"
