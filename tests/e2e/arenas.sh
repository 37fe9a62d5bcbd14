#!/usr/bin/env bash
# The shipped arenas: each passes the arena checker without a warning, opens with a picture of
# its own, and its robots find and kill a player who does nothing at the first start within 30 s
# of match time. The matches run on the fixed frame clock, so each ends alike on every run,
# however busy the machine, and as fast as it draws.
source "$(dirname "$0")/lib.sh"

LEVEL_TOOL=$BUILD_DIR/tools/level/vexbolt-level
[ -x "$LEVEL_TOOL" ] || e2e_skip "vexbolt-level is not built"
ARENAS=(${E2E_ARENAS:-foundry crossroads pit lattice})
for arena in "${ARENAS[@]}"; do
  [ -f "$WORK/$arena.level" ] || e2e_skip "the run folder has no $arena.level (build target arenas)"
done
FRAME_MS=16       # match time per frame, about the pace of a 60 Hz display
LIMIT_SECONDS=30  # of match time
# Wall time the wait allows: a loaded machine draws the frames slowly, but the verdict is the
# match clock's.
WAIT_SECONDS=240

# first_picture LEVEL DEST: starts a match on LEVEL and keeps its first picture in DEST.
first_picture() {
  e2e_start "$1"
  e2e_key Return
  sleep 1
  e2e_snapshot "$2"
  kill "$GAME_PID"; wait "$GAME_PID" 2>/dev/null || true; GAME_PID=
}

# idle_death LEVEL: plays a match on LEVEL on the fixed clock, recording it for the "Match
# summary" line, and sets `seconds` to the match time the idle player lived (empty when the
# match ended otherwise).
idle_death() {
  e2e_start --fixed-frame-ms "$FRAME_MS" --record "$E2E_DIR/$(basename "$1" .level).vxr" "$1"
  e2e_key Return
  e2e_wait_line "$OUT" "^Match hash:" "$WAIT_SECONDS"
  kill "$GAME_PID"; wait "$GAME_PID" 2>/dev/null || true; GAME_PID=
  seconds=$(sed -n 's/^Match summary: .* died after \([0-9.]*\) s$/\1/p' "$OUT")
}

first_picture sample.level "$E2E_DIR/sample.jpg"

for arena in "${ARENAS[@]}"; do
  (cd "$WORK" && "$LEVEL_TOOL" "$arena.level") >"$E2E_DIR/check.txt" 2>&1 || e2e_fail "$arena: vexbolt-level exits $?"
  grep -qx "0 warnings" "$E2E_DIR/check.txt" || { cat "$E2E_DIR/check.txt" >&2; e2e_fail "$arena: the checker warns"; }

  first_picture "$arena.level" "$E2E_DIR/$arena.jpg"
  grep -q "^Error" "$ERR" && e2e_fail "$arena: the game reports an error"
  # Root mean square difference over the whole picture, 0 (same) to 1.
  difference=$( (compare -metric RMSE "$E2E_DIR/sample.jpg" "$E2E_DIR/$arena.jpg" null: 2>&1 || true) | sed 's/.*(\(.*\))/\1/')
  awk -v d="$difference" 'BEGIN { exit !(d > 0.08) }' || e2e_fail "$arena: its first picture is much like the sample's ($difference)"

  idle_death "$arena.level"
  [ -n "$seconds" ] || e2e_fail "$arena: the match ended otherwise than by the player's death: $(grep '^Match summary' "$OUT")"
  awk -v s="$seconds" -v l="$LIMIT_SECONDS" 'BEGIN { exit !(s <= l) }' || e2e_fail "$arena: the idle player lived $seconds s"
  echo "$arena: picture difference $difference, idle player killed after $seconds s ($(grep '^Match hash:' "$OUT"))"
done
echo PASS
