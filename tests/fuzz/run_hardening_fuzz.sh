#!/bin/bash
# Runs one of the loader fuzz targets for a bounded time: the kept regression inputs first, then
# fresh seeds. A finding fails the test; its input is left in the work folder's artifacts.
# Arguments: fuzzer binary, seed writer, seed kind, regression folder, work folder, seconds.
set -u
fuzzer=$1 seeds=$2 kind=$3 regressions=$4 work=$5 seconds=${6:-20}
rm -rf "$work" && mkdir -p "$work/corpus" "$work/artifacts"
"$seeds" "$kind" "$work/corpus" || { echo "could not write the $kind seeds"; exit 1; }
if compgen -G "$regressions/*" >/dev/null; then
  "$fuzzer" -close_fd_mask=1 -rss_limit_mb=2048 -timeout=10 "$regressions"/* || {
    echo "a kept $kind regression input fails again"; exit 1; }
fi
exec "$fuzzer" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 -timeout=10 \
  -close_fd_mask=1 -print_final_stats=1 -artifact_prefix="$work/artifacts/" "$work/corpus"
