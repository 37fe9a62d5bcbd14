#!/usr/bin/env bash
# The arena chosen in the menu: Left and Right go through the data folder's arenas and the
# player's own, Enter plays the one shown; with one arena the menu is as it always was.
source "$(dirname "$0")/lib.sh"

ARENA_TOOL=$BUILD_DIR/tools/arena/vexbolt-arena
[ -x "$ARENA_TOOL" ] || e2e_skip "vexbolt-arena is not built"
for arena in crossroads foundry lattice pit; do
  [ -f "$WORK/$arena.level" ] || e2e_skip "the run folder has no $arena.level (build target arenas)"
done
# The player's own arenas come from here, never from the account running the test.
export XDG_DATA_HOME=$E2E_DIR/data
OWN=$XDG_DATA_HOME/vexbolt/arenas

# The strip under the entries where the chosen arena's name shows (800 x 600 window), clear of the
# spinning dynamite.
name_strip=500x40+40+465

# level_line: the last "Level:" line of the console.
level_line() { grep '^Level: ' "$OUT" | tail -n 1; }

# play_chosen KEY... : in the menu, presses the keys, then Enter, and waits for the match's level
# line; back in the menu afterwards.
play_chosen() {
  local before
  before=$(grep -c '^Level: ' "$OUT" || true)
  e2e_key "$@" Return
  e2e_wait_for 30 "a level line after $*" test "$(grep -c '^Level: ' "$OUT" || true)" -gt "$before"
  e2e_key Escape
}

# The data folder's arenas after the sample, by file name: sample, crossroads, foundry, lattice, pit.
e2e_start
e2e_screen_settled "$E2E_DIR/menu-many.png"
play_chosen Right
[ "$(level_line)" = "Level: crossroads.level (Crossroads)" ] || e2e_fail "Right, Enter played: $(level_line)"
grep -q "^Error" "$ERR" && e2e_fail "the chosen arena reports an error"
# Left from crossroads is the sample, Left again wraps around to the last arena.
play_chosen Left Left
[ "$(level_line)" = "Level: pit.level (The Pit)" ] || e2e_fail "Left, Left played: $(level_line)"
# Back to the arena of the start: it is loaded again, in place of the pit.
play_chosen Right
[ "$(level_line)" = "Level: sample.level (sample)" ] || e2e_fail "Right from the last played: $(level_line)"
e2e_key q
e2e_wait_exit
[ "$EXIT_STATUS" = 0 ] || e2e_fail "q in the menu ended with $EXIT_STATUS"

# A level from the command line comes first (and is not listed again); a player's own arena,
# compiled without OUTDIR, is listed by its file name among the others: foundry, alley, crossroads,
# lattice, pit, sample.
e2e_compile_own_arena "$ARENA_TOOL" "$OWN"
e2e_start foundry.level
play_chosen Right
[ "$(level_line)" = "Level: $OWN/alley.level (Back Alley)" ] || e2e_fail "Right from foundry played: $(level_line)"
play_chosen Right Right Right Right Right
[ "$(level_line)" = "Level: foundry.level (Foundry)" ] || e2e_fail "the first arena again: $(level_line)"
e2e_key q
e2e_wait_exit

# While recording, the menu keeps to the recording's level: Right chooses nothing, the match is on
# pit.level, and the recording replays to the hash it ended with.
e2e_start --record pit.vxr pit.level
e2e_key Right Return
sleep 2
e2e_end_recorded_match
grep -q '^Level: ' "$OUT" && e2e_fail "Right chose another arena while recording: $(level_line)"
recorded=$(grep '^Match hash:' "$OUT")
(cd "$WORK" && "$GAME" --timedemo pit.vxr >"$OUT" 2>"$ERR") || e2e_fail "--timedemo ended with status $?"
[ "$(grep '^Match hash:' "$OUT")" = "$recorded" ] || e2e_fail "pit.vxr replayed to $(grep '^Match hash:' "$OUT"), recorded $recorded"
grep -q '^Level: ' "$OUT" && e2e_fail "Right chose another arena in the replay: $(level_line)"

# One arena: the name's strip shows the picture alone, and Left and Right change nothing.
rm -rf "$OWN"
find "$WORK" -maxdepth 1 -name '*.level' ! -name sample.level -delete
e2e_start
e2e_screen_settled "$E2E_DIR/menu-one.png"
e2e_region_differs "$E2E_DIR/menu-many.png" $name_strip || e2e_fail "the name strip looks the same with one arena"
e2e_key Right Left Right
e2e_region_same "$E2E_DIR/menu-one.png" $name_strip || e2e_fail "Left and Right changed the one-arena menu"
e2e_key Return
e2e_wait_for 60 "the match in place of the menu" e2e_region_differs "$E2E_DIR/menu-one.png" 300x200+480+0
grep -q '^Level: ' "$OUT" && e2e_fail "a level was loaded again with one arena: $(level_line)"
kill "$GAME_PID"; wait "$GAME_PID" 2>/dev/null || true; GAME_PID=
echo PASS
