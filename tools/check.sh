#!/usr/bin/env bash
# Builds everything and runs every test, starting a virtual X display when there is none.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh

BUILD=${VEXBOLT_BUILD_DIR:-build}
cmake -S . -B "$BUILD" -DVEXBOLT_WERROR=ON >/dev/null
cmake --build "$BUILD" -j"$(nproc)"

source tools/xvfb.sh :97
trap '[ -z "$XVFB_PID" ] || kill "$XVFB_PID" 2>/dev/null || true' EXIT

ctest --test-dir "$BUILD" --output-on-failure -j"$(nproc)" "$@"

# The same tests again in a build with AddressSanitizer and UndefinedBehaviorSanitizer. Leak
# checking stays off: the game never tears down by design, and Mesa's driver, unloaded at exit,
# leaves allocations no stack can name.
ASAN_BUILD=${VEXBOLT_ASAN_BUILD_DIR:-build-asan}
cmake -S . -B "$ASAN_BUILD" -DVEXBOLT_WERROR=ON -DVEXBOLT_SANITIZE=ON >/dev/null
cmake --build "$ASAN_BUILD" -j"$(nproc)"
ASAN_OPTIONS="detect_leaks=0:halt_on_error=1" \
UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
  ctest --test-dir "$ASAN_BUILD" --output-on-failure -j"$(nproc)" "$@"

# The fuzz targets (fuzz.*): libFuzzer needs clang, so they have a clang build folder of their own.
FUZZ_BUILD=${VEXBOLT_FUZZ_BUILD_DIR:-build-fuzz}
cmake -S . -B "$FUZZ_BUILD" -DVEXBOLT_WERROR=ON -DVEXBOLT_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$FUZZ_BUILD" -j"$(nproc)"
ctest --test-dir "$FUZZ_BUILD" --output-on-failure -j"$(nproc)" "$@"
