#!/bin/bash
# Playing together from the menu with keys only. A join to a port where nobody hosts comes back to
# the Play together screen with the reason on it; the names typed are saved; one game hosts from
# the menu, the other joins it by its typed address, the host's lobby lists the guest, its Enter
# plays a match to one hash, and its Escape closes the game for the guest, who is back on its Play
# together screen.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/net_lib.sh"

# In the main menu Down goes to Play together; its rows are Host a game, the games found, Join by
# address and the name, so Up from Host a game is the name whatever the list holds.
XDG_CONFIG_HOME=$E2E_DIR/guest-config net_start guest --port "$NET_PORT"
e2e_key Down Return Up
type_text Gina
e2e_wait_line "$E2E_DIR/guest-config/vexbolt/settings.conf" "^name = Gina$" 5

# Nobody hosts on the port after ours: the no-answer line, and the reason on the screen.
has_warning && e2e_fail "a reason shows before any join was tried"
e2e_key Up Return
type_text "127.0.0.1:$((NET_PORT + 1))"
e2e_key Return
e2e_wait_line "$ERR" "^Network: no answer from 127.0.0.1:$((NET_PORT + 1))$" 15
e2e_wait_for 10 "the reason on the Play together screen" has_warning
e2e_expect_running

XDG_CONFIG_HOME=$E2E_DIR/host-config net_start host --port "$NET_PORT"
e2e_key Down Return Up
type_text Hosta
e2e_key Down Return
e2e_wait_line "$ERR" "^Network: hosting sample.level on port $NET_PORT$" 10
grep -qx "name = Hosta" "$E2E_DIR/host-config/vexbolt/settings.conf" || e2e_fail "the host's name was not saved"

# The guest goes out to the main menu and back, which chooses Host a game again; Up Up is Join by
# address.
net_focus guest
e2e_key Escape Return Up Up Return
type_text "127.0.0.1:$NET_PORT"
e2e_key Return
e2e_wait_line "$ERR" "^Network: connected to Hosta$" 15
net_start_match
net_expect_one_hash 240 "of a match started from the menu"

# Back in the lobby after the end screen; the host's Escape closes the game for the guest.
for role in host guest; do
  net_focus "$role"
  e2e_wait_end_screen 30
  e2e_key Return
done
net_focus host
e2e_key Escape
e2e_wait_line "$E2E_DIR/guest.err" "^Network: The host left the game$" 10
net_focus guest
e2e_wait_for 10 "the host's closing on the guest's Play together screen" has_warning
for role in host guest; do
  net_focus "$role"
  e2e_expect_running
  e2e_key Escape q
  net_expect_exit "$role" 0 10
done
echo "PASS"
