#!/usr/bin/env bash
# Builds the game and starts it on the sample arena (or on the level file given).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake -S . -B build >/dev/null
cmake --build build -j"$(nproc)" --target vexbolt run_folder
cd build/run
exec ../vexbolt "${1:-sample.level}"
