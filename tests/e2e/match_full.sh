#!/usr/bin/env bash
# Whole matches played back from the committed recording match.vxr at their recorded pace in the
# real window: the menu, both weapons thrown, robots killed, the player's deaths, the end screen with
# its report, back to the menu and out. The game replays exactly what was recorded,
# so every step below is certain; a recording that no longer replays to its hash is reported as
# such in one line. Every wait polls.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/replay_lib.sh"

NAME=match.vxr
cp "$RECORDINGS/$NAME" "$WORK/$NAME"
e2e_start --play "$NAME"

# The death shows the end screen, with the kills, the time and the prompt in white.
e2e_wait_end_screen 300
e2e_screen "$E2E_DIR/end.png"
for baseline in 288 327 366; do
  share=$(convert "$E2E_DIR/end.png" -crop "150x14+164+$((baseline - 13))" +repage -format '%[fx:mean.r]' info:)
  awk -v s="$share" 'BEGIN { exit !(s > 0.15) }' || e2e_fail "no text above row $baseline of the end screen (share $share)"
done

# Enter on the end screen and "q" in the menu were recorded too: the playback ends by itself.
e2e_wait_exit 480
expect_hashes "$NAME" "$OUT" "$ERR"
[ "$EXIT_STATUS" = 0 ] || e2e_fail "the playback ended with status $EXIT_STATUS"

# What the recorded matches hold, as the playback reports it.
total() { sed -nE "s/^Match summary:.* ([0-9]+) $1.*/\1/p" "$OUT" | awk '{ t += $1 } END { print t + 0 }'; }
grep "^Match summary:" "$OUT"
kills=$(grep -c "^robot damaged from .* to 0$" "$OUT" || true)
[ "$kills" -ge 1 ] || e2e_fail "no robot was killed"
[ "$(total kills)" = "$kills" ] || e2e_fail "the summaries count $(total kills) kills, the damage lines $kills"
[ "$(total pickups)" = "$(grep -c "^Pickup collected$" "$OUT" || true)" ] || e2e_fail "pickups and their lines disagree"
[ "$(total "pipe bombs")" -ge 1 ] && [ "$(total dynamite)" -ge 1 ] || e2e_fail "not both weapons thrown"
grep "^Match summary:" "$OUT" | grep -qv " died after " && e2e_fail "a match ended otherwise than by the player's death"
echo "PASS"
