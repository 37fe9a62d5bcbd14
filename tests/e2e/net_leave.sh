#!/bin/bash
# A player gone mid-match. The guest killed outright: the host hears nothing, drops it after the
# silence limit and plays on alone to its end screen. Then a host that quits mid-match: the guest
# returns to the menu with one line.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/net_lib.sh"

start_match() {
  net_start "$1" --join "127.0.0.1:$NET_PORT" --name "$2"
  e2e_wait_line "$E2E_DIR/host.err" "^Network: $2 joined$" 15
  net_focus host
  e2e_key Return
  e2e_wait_line "$E2E_DIR/$1.err" "^Network: match of Hosta and $2 started$" 15
}

net_host
start_match guest Gina
sleep 2
kill -KILL "$(net_var guest PID)"
net_set guest PID ""
net_use host
e2e_wait_line "$ERR" "^Network: Gina dropped out: playing on alone$" 12
e2e_wait_line "$OUT" "^Match hash:" 240
e2e_wait_end_screen 30
e2e_key Return

start_match late Lou
sleep 1
net_focus host
e2e_key Escape
net_use late
e2e_wait_line "$ERR" "^Network: The host left the game$" 10
e2e_expect_running
[ "$(grep -c '^Match hash:' "$OUT" || true)" = 1 ] || e2e_fail "the guest's match did not stop once"
net_focus late
e2e_key q
net_expect_exit late 0 10
echo "PASS"
