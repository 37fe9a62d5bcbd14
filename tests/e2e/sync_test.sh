#!/usr/bin/env bash
# The sync test over a committed recording (the fourth argument), frame by frame and eight frames
# at a time: every frame played again from a saved match comes out alike, the run ends with its one
# line and status 0, and the recording still replays to its hashes (the frames played again print
# nothing).
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/replay_lib.sh"

name=$4
cp "$RECORDINGS/$name" "$WORK/$name"
for k in 1 8; do
  status=0
  started=$(date +%s%N)
  (cd "$WORK" && "$GAME" --synctest "$name" --synctest-frames "$k" >"$OUT" 2>"$ERR") || status=$?
  elapsed_ms=$((($(date +%s%N) - started) / 1000000))
  [ "$status" = 0 ] || e2e_fail "--synctest $name --synctest-frames $k ended with status $status: $(head -n 20 "$ERR")"
  expect_hashes "$name" "$OUT" "$ERR"
  grep -qE "^sync test: [0-9]+ frames, K = $k, every frame the same$" "$OUT" ||
    e2e_fail "--synctest $name --synctest-frames $k printed no summary"
  [ "$(grep -c '^Match hash: ' "$OUT")" = "$(recorded_hashes "$name" | wc -w)" ] ||
    e2e_fail "--synctest $name --synctest-frames $k printed a match's hash more than once"
  echo "$name K=$k: $(grep '^sync test:' "$OUT") in $elapsed_ms ms"
done
