#!/usr/bin/env bash
# Play with bots from the menu, with keys alone: versus against three hard bots on the fixed frame
# clock, played to its end screen; the choices are in the settings file afterwards.
source "$(dirname "$0")/lib.sh"

export XDG_CONFIG_HOME=$E2E_DIR/config
e2e_start --fixed-frame-ms 16 --robots off --time-limit 12 --score-limit 2 sample.level
# Up from Start passes over Quit to Play with bots; its rows: Mode, Score limit, Time limit, Robots
# (once versus), Bots, one per bot, Start, Back.
e2e_key Up Up Return
e2e_key Right Down Down Down Down Right Right Down Right Down Right Down Right Down Return
e2e_wait_line "$OUT" "^Versus: .* wins$" 120
e2e_wait_end_screen 30
e2e_read_screen "$E2E_DIR/end"
grep -q "bot" "$E2E_DIR/end.txt" || e2e_fail "no bot marked on the end screen: $(tr '\n' ' ' <"$E2E_DIR/end.txt")"
e2e_key Return q
e2e_wait_exit 30
[ "$EXIT_STATUS" = 0 ] || e2e_fail "the game ended with status $EXIT_STATUS"
for bot in "Bot Ada" "Bot Max" "Bot Ivo"; do
  grep -q "$bot" "$OUT" || e2e_fail "$bot did not play: $(grep '^Versus:' "$OUT" | head -n 5)"
done
conf=$XDG_CONFIG_HOME/vexbolt/settings.conf
grep -qx "mode = versus" "$conf" || e2e_fail "the mode was not saved: $(cat "$conf")"
grep -qx "bot-skill = hard,hard,hard" "$conf" || e2e_fail "the bots were not saved: $(cat "$conf")"
grep '^Versus: .* wins$' "$OUT"
echo "PASS"
