#!/usr/bin/env bash
# A level named from a deep folder, as the launcher runs the game (always with --data): its full
# path is over 100 characters, but the name the player gave is short, so it plays, and the match
# recorded on it replays from another folder that holds a level of that name. A full path of 100
# characters or more typed as the level's name gives "Level file name too long".
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/replay_lib.sh"

e2e_calm_level
DEEP=$E2E_DIR/home/player/saved-games/arenas-made-by-hand/the-long-winter-collection/sunday
mkdir -p "$DEEP" "$E2E_DIR/elsewhere"
cp "$WORK/calm.level" "$DEEP/big.level"
cp "$WORK/calm.level" "$E2E_DIR/elsewhere/big.level"
[ "${#DEEP}" -ge 100 ] || e2e_fail "the deep folder's path is only ${#DEEP} characters"

# Started in the deep folder: e2e_start starts the game in $WORK, so it points there for a while.
DATA=$WORK
WORK=$DEEP
e2e_start --data "$DATA" --record deep.vxr big.level
WORK=$DATA
e2e_key Return p
e2e_wait_line "$OUT" "^Match hash:" 30
e2e_wait_end_screen 30
e2e_key Return q
e2e_wait_exit 30
[ "$EXIT_STATUS" = 0 ] || e2e_fail "the game in the deep folder ended with status $EXIT_STATUS"
! grep -Eq "too long|Error reading level file" "$ERR" || e2e_fail "big.level did not load: $(cat "$ERR")"
grep -Eq "^[1-9][0-9]* lights\.$" "$OUT" || e2e_fail "no lights: the arena of big.level did not load"
recorded=$(printed_hashes "$OUT")
head -c 32 "$DEEP/deep.vxr" | grep -aq "big\.level" || e2e_fail "the recording does not name big.level as given"

(cd "$E2E_DIR/elsewhere" && "$GAME" --data "$DATA" --timedemo "$DEEP/deep.vxr" >"$OUT" 2>"$ERR") ||
  e2e_fail "--timedemo from another folder ended with status $?"
[ "$(printed_hashes "$OUT")" = "$recorded" ] ||
  e2e_fail "replayed elsewhere to '$(printed_hashes "$OUT")', recorded '$recorded'"

# The same level typed by its full path is longer than a level name may be.
e2e_start --data "$DATA" "$DEEP/big.level"
e2e_key q
e2e_wait_exit 30
grep -q "^Level file name too long (at most 99 characters): " "$ERR" || e2e_fail "no line for the long name"
echo "PASS: $recorded"
