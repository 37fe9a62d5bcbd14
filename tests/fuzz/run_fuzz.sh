#!/bin/bash
# Runs the reader's fuzz target for a bounded time on the seed corpus; a finding fails the test.
# Arguments: fuzzer binary, seed writer, shared folder, regression folder, work folder, seconds.
set -u
fuzzer=$1 seeds=$2 shared=$3 regressions=$4 work=$5 seconds=${6:-20}
rm -rf "$work" && mkdir -p "$work/corpus" "$work/artifacts"
if [ -d "$shared/3ds-corpus" ]; then
  cp "$shared"/3ds-corpus/*.3[dD][sS] "$work/corpus/" 2>/dev/null
else
  echo "note: $shared/3ds-corpus is absent; fuzzing from the written seeds only"
fi
cp "$regressions"/* "$work/corpus/" 2>/dev/null
"$seeds" "$work/corpus" || { echo "could not write the seed files"; exit 1; }
"$fuzzer" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 -timeout=10 \
  -print_final_stats=1 -artifact_prefix="$work/artifacts/" "$work/corpus"
