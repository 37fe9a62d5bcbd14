#!/usr/bin/env bash
# Builds everything and runs every test in three stages (the default build, one with sanitizers,
# the fuzz targets), each on all processors; prints each stage's minutes and, at the end, the ten
# slowest tests. Arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh

# The GL unit tests draw on this display; each end-to-end test starts an X server of its own.
source tools/xvfb.sh
xvfb_needed

STAGE_LINES=()
JUNIT_FILES=()
JUNIT_STAGES=()

# check_summary: each stage's minutes and the ten slowest tests of the stages that ran, from
# ctest's own timing (its JUnit files: "<testcase name=... time=SECONDS ...>").
check_summary() {
  local file i
  [ ${#STAGE_LINES[@]} -gt 0 ] || return 0
  echo
  printf '%s\n' "${STAGE_LINES[@]}" "all stages: $(minutes $((SECONDS - CHECK_START))) min"
  echo "The ten slowest tests (seconds, stage, name):"
  for i in "${!JUNIT_FILES[@]}"; do
    file=${JUNIT_FILES[i]}
    [ -f "$file" ] || continue
    sed -n 's/.*<testcase name="\([^"]*\)".* time="\([0-9.]*\)".*/\2 \1/p' "$file" |
      awk -v stage="${JUNIT_STAGES[i]}" '{ printf "%8.1f  %-11s %s\n", $1, stage, $2 }'
  done | sort -rn | awk 'NR <= 10'
}
trap 'xvfb_stop; check_summary' EXIT

minutes() { awk -v s="$1" 'BEGIN { printf "%.1f", s / 60 }'; }

# stage NAME FOLDER TARGET [CMAKE OPTION...]: configures FOLDER, builds TARGET and runs the folder's
# tests with the script's arguments; notes the minutes of each.
stage() {
  local name=$1 folder=$2 target=$3 start built junit status=0
  shift 3
  start=$SECONDS
  cmake -S . -B "$folder" -DVEXBOLT_WERROR=ON "$@" >/dev/null
  cmake --build "$folder" -j"$(nproc)" --target "$target"
  built=$SECONDS
  junit=$(cd "$folder" && pwd)/ctest-junit.xml
  rm -f "$junit"
  JUNIT_FILES+=("$junit")
  JUNIT_STAGES+=("$name")
  STAGE_LINES+=("stage $name: build $(minutes $((built - start))) min, tests cut short")
  ctest --test-dir "$folder" --output-on-failure -j"$(nproc)" --output-junit "$junit" "${CTEST_ARGS[@]}" ||
    status=$?
  STAGE_LINES[-1]="stage $name: build $(minutes $((built - start))) min, tests $(minutes $((SECONDS - built))) min"
  [ "$status" = 0 ] || STAGE_LINES[-1]+=" (ctest failed)"
  return "$status"
}
CTEST_ARGS=("$@")
CHECK_START=$SECONDS

stage default "${VEXBOLT_BUILD_DIR:-build}" all

# The same tests again in a build with AddressSanitizer and UndefinedBehaviorSanitizer. Leak
# checking stays off: the game never tears down by design, and Mesa's driver, unloaded at exit,
# leaves allocations no stack can name.
ASAN_OPTIONS="detect_leaks=0:halt_on_error=1" UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
  stage sanitizers "${VEXBOLT_ASAN_BUILD_DIR:-build-asan}" all -DVEXBOLT_SANITIZE=ON

# The fuzz targets (fuzz.*): libFuzzer needs clang, so they have a clang build folder of their own,
# where only what the fuzz tests run is built.
stage fuzz "${VEXBOLT_FUZZ_BUILD_DIR:-build-fuzz}" fuzz_tests -DVEXBOLT_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
