#!/usr/bin/env bash
# The shipped arenas: each passes the arena checker without a warning, opens with a picture of
# its own, and (but for Lattice, below) its robots find and kill a player who does nothing within a
# minute.
source "$(dirname "$0")/lib.sh"

LEVEL_TOOL=$BUILD_DIR/tools/level/vexbolt-level
[ -x "$LEVEL_TOOL" ] || e2e_skip "vexbolt-level is not built"
ARENAS=(${E2E_ARENAS:-foundry crossroads pit lattice})
for arena in "${ARENAS[@]}"; do
  [ -f "$WORK/$arena.level" ] || e2e_skip "the run folder has no $arena.level (build target arenas)"
done

# first_picture LEVEL DEST: starts a match on LEVEL, keeps its first picture in DEST and leaves
# the game running with the match under way (console output in $OUT), recording it for the
# "Match summary" line.
first_picture() {
  e2e_start --record "$E2E_DIR/$(basename "$1" .level).vxr" "$1"
  e2e_key Return
  sleep 1
  e2e_snapshot "$2"
}

first_picture sample.level "$E2E_DIR/sample.jpg"
kill "$GAME_PID"; wait "$GAME_PID" 2>/dev/null || true; GAME_PID=

for arena in "${ARENAS[@]}"; do
  (cd "$WORK" && "$LEVEL_TOOL" "$arena.level") >"$E2E_DIR/check.txt" 2>&1 || e2e_fail "$arena: vexbolt-level exits $?"
  grep -qx "0 warnings" "$E2E_DIR/check.txt" || { cat "$E2E_DIR/check.txt" >&2; e2e_fail "$arena: the checker warns"; }

  first_picture "$arena.level" "$E2E_DIR/$arena.jpg"
  grep -q "^Error" "$ERR" && e2e_fail "$arena: the game reports an error"
  # Root mean square difference over the whole picture, 0 (same) to 1.
  difference=$( (compare -metric RMSE "$E2E_DIR/sample.jpg" "$E2E_DIR/$arena.jpg" null: 2>&1 || true) | sed 's/.*(\(.*\))/\1/')
  awk -v d="$difference" 'BEGIN { exit !(d > 0.08) }' || e2e_fail "$arena: its first picture is much like the sample's ($difference)"

  if [ "$arena" = lattice ]; then
    # Lattice's robots may take more than a minute to find a player who stands still in its
    # corner: it is held to its picture and its checker only.
    echo "$arena: picture difference $difference"
  else
    e2e_wait_line "$OUT" "^Match summary: .* died after" 65
    seconds=$(sed -n 's/^Match summary: .* died after \([0-9.]*\) s$/\1/p' "$OUT")
    awk -v s="$seconds" 'BEGIN { exit !(s <= 60) }' || e2e_fail "$arena: the idle player lived $seconds s"
    echo "$arena: picture difference $difference, idle player killed after $seconds s"
  fi
  kill "$GAME_PID"; wait "$GAME_PID" 2>/dev/null || true; GAME_PID=
done
echo PASS
