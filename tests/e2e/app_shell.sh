#!/usr/bin/env bash
# The game shell as a player meets it: start-up, the window, the menu keys and leaving a match.
source "$(dirname "$0")/lib.sh"

# No argument: the usage line, and the sample arena is loaded anyway.
e2e_start
grep -qx "Usage - vexbolt sample.level" "$ERR" || e2e_fail "usage line missing"
eval "$(xdotool getwindowgeometry --shell "$WID")"
[ "$WIDTH" = 800 ] && [ "$HEIGHT" = 600 ] || e2e_fail "window is ${WIDTH}x${HEIGHT}, not 800x600"
[ "$(xdotool getwindowname "$WID")" = Vexbolt ] || e2e_fail "window title"
e2e_key Escape
e2e_wait_exit
[ "$EXIT_STATUS" = 0 ] || e2e_fail "Escape in the menu ended with $EXIT_STATUS"

# "q" in the menu quits; an argument suppresses the usage line.
e2e_start sample.level
grep -q "Usage" "$ERR" && e2e_fail "usage line printed although a level was given"
e2e_key q
e2e_wait_exit
[ "$EXIT_STATUS" = 0 ] || e2e_fail "q in the menu ended with $EXIT_STATUS"

# Up wraps around to the quit entry; Enter on it quits.
e2e_start sample.level
e2e_key Up Return
e2e_wait_exit
[ "$EXIT_STATUS" = 0 ] || e2e_fail "Enter on Quit ended with $EXIT_STATUS"

# Down goes to Play together, whose screen Enter opens and Escape leaves; then Options and Play with
# bots, alike; Down again is Quit.
e2e_start sample.level
e2e_key Down Return Escape Down Return Escape Down Return Escape Down Return
e2e_wait_exit
[ "$EXIT_STATUS" = 0 ] || e2e_fail "Enter on Quit past the screens ended with $EXIT_STATUS"

# Enter on Start begins a match; Escape returns to the menu, which looks as it did before. The
# menu's dynamite spins, so the menu is told by a corner away from it. The arena has no robots: on a
# busy machine the wait for the match's picture can outlast a player the robots kill, and the end
# screen does not answer Escape.
corner=300x200+480+0
e2e_calm_level
e2e_start calm.level
e2e_screen_settled "$E2E_DIR/menu.png"
e2e_key Return
e2e_wait_for 60 "the match in place of the menu" e2e_region_differs "$E2E_DIR/menu.png" $corner
e2e_key Escape
e2e_wait_for 60 "Escape bringing the menu back" e2e_region_same "$E2E_DIR/menu.png" $corner
e2e_key q
e2e_wait_exit
[ "$EXIT_STATUS" = 0 ] || e2e_fail "q after leaving a match ended with $EXIT_STATUS"
echo "PASS"
