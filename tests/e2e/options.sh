#!/usr/bin/env bash
# The menu's Options as a player uses them: the volume, the mouse sensitivity and a key changed
# there are in the settings file at once; a key another action has is refused with a line; the
# match answers the new key and not the old, and so does the next run of the game.
source "$(dirname "$0")/lib.sh"

export XDG_CONFIG_HOME=$E2E_DIR/config
CONF=$XDG_CONFIG_HOME/vexbolt/settings.conf
e2e_calm_level

snapshots() { grep -c '^Saving screen snapshot to: ' "$ERR" || true; }

e2e_start calm.level
# Start, Play together, Options, Quit.
e2e_key Down Down Return
# The rows: volume, sensitivity, invert, full screen, name, the twelve bindings (Snapshot the 11th),
# Defaults, Back; Up from the top wraps around to the bottom. Each key at a player's pace: a burst
# of them may reach a busy game short or over.
e2e_key Left Down Right
e2e_key Up Up Up Up Up Return p
e2e_wait_line "$ERR" '^Options: P is already bound to Self-destruct$'
e2e_key k
e2e_wait_line "$ERR" '^Options: Snapshot is now K$'
for line in 'key-snapshot = k' 'volume = 90' 'mouse-sensitivity = 1.1'; do
  e2e_wait_for 5 "\"$line\" in the settings file" grep -qx "$line" "$CONF"
done
grep -q 'key-self-destruct' "$CONF" && e2e_fail "the refused binding was saved"

# Back in the menu the selection is on Options: Up Up is Start.
e2e_key Escape Up Up Return
e2e_key k
e2e_wait_line "$ERR" '^Saving screen snapshot to: ' 20
e2e_key c
sleep 1
[ "$(snapshots)" = 1 ] || e2e_fail "c still takes a snapshot after Snapshot moved to K"
e2e_key q q
e2e_wait_exit
[ "$EXIT_STATUS" = 0 ] || e2e_fail "q in the menu ended with $EXIT_STATUS"

# The next run reads the binding back without a word about the file.
e2e_start calm.level
grep -q 'settings file' "$ERR" && e2e_fail "the saved file was not read cleanly: $(grep 'settings file' "$ERR")"
e2e_key Return k
e2e_wait_line "$ERR" '^Saving screen snapshot to: ' 20
e2e_key q q
e2e_wait_exit
echo PASS
