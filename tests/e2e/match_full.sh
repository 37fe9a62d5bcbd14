#!/usr/bin/env bash
# A whole match played back from the committed recording match.vxr at its recorded pace in the real
# window: the menu, both weapons thrown, a robot killed, a pickup collected, the player's death, the
# end screen with its report, back to the menu and out. The game replays exactly what was recorded,
# so every step below is certain; a recording that no longer replays to its hash is reported as
# such in one line. Every wait polls.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/replay_lib.sh"

NAME=match.vxr
cp "$RECORDINGS/$NAME" "$WORK/$NAME"
e2e_start --play "$NAME"

# The match was recorded in a 200x150 window; played back it fills this 800x600 one. A robot is
# first damaged seconds before the death, so the picture taken then shows the match: outside the
# bottom-left 200x150 corner it shows the arena and the HUD, not the blue the window is cleared to.
e2e_wait_line "$OUT" "^robot damaged from" 120
e2e_screen "$E2E_DIR/match.png"
clear_share() {
  /usr/bin/convert "$E2E_DIR/match.png" -crop "$1" +repage -fuzz 10% -fill white -opaque 'rgb(0,0,255)' \
    -fill black +opaque white -format '%[fx:mean]' info:
}
for area in 800x450+0+0 600x150+200+450; do
  share=$(clear_share $area)
  awk -v s="$share" 'BEGIN { exit !(s < 0.02) }' || e2e_fail "the match is not drawn over the window ($area: $share cleared)"
done

# The death shows the end screen, with the kills, the time and the prompt in white.
e2e_wait_end_screen 200
# The picture that showed it: the recorded Enter may already have left it.
cp "$E2E_DIR/now.png" "$E2E_DIR/end.png"
for baseline in 288 327 366; do
  share=$(convert "$E2E_DIR/end.png" -crop "150x14+164+$((baseline - 13))" +repage -format '%[fx:mean.r]' info:)
  awk -v s="$share" 'BEGIN { exit !(s > 0.15) }' || e2e_fail "no text above row $baseline of the end screen (share $share)"
done

# Enter on the end screen and "q" in the menu were recorded too: the playback ends by itself.
e2e_wait_exit 60
expect_hashes "$NAME" "$OUT" "$ERR"
[ "$EXIT_STATUS" = 0 ] || e2e_fail "the playback ended with status $EXIT_STATUS"

# What the recorded match holds, as the playback reports it.
summary=$(grep "^Match summary:" "$OUT" || true)
echo "$summary"
field() { echo "$summary" | sed -nE "s/.* ([0-9]+) $1.*/\1/p"; }
[ "$(echo "$summary" | wc -l)" = 1 ] || e2e_fail "not one match: $summary"
kills=$(grep -c "^robot damaged from .* to 0$" "$OUT" || true)
[ "$kills" -ge 1 ] || e2e_fail "no robot was killed"
[ "$(field kills)" = "$kills" ] || e2e_fail "the summary counts $(field kills) kills, the damage lines $kills"
pickups=$(grep -c "^Pickup collected$" "$OUT" || true)
[ "$pickups" -ge 1 ] || e2e_fail "no pickup was collected"
[ "$(field pickups)" = "$pickups" ] || e2e_fail "the summary counts $(field pickups) pickups, the pickup lines $pickups"
[ "$(field "pipe bombs")" -ge 1 ] && [ "$(field dynamite)" -ge 1 ] || e2e_fail "not both weapons thrown"
echo "$summary" | grep -q " died after " || e2e_fail "the match ended otherwise than by the player's death"
echo "PASS"
