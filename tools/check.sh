#!/usr/bin/env bash
# Builds everything and runs every test, starting a virtual X display when there is none.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh

BUILD=${VEXBOLT_BUILD_DIR:-build}
cmake -S . -B "$BUILD" -DVEXBOLT_WERROR=ON >/dev/null
cmake --build "$BUILD" -j"$(nproc)"

if [ -z "${DISPLAY:-}" ]; then
  display=:97
  Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
  export DISPLAY=$display
  for _ in $(seq 1 50); do
    xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
  done
fi

ctest --test-dir "$BUILD" --output-on-failure -j"$(nproc)" "$@"
