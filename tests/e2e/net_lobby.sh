#!/bin/bash
# The network game's lobby: a guest joins and sees the host; a guest of another protocol, and a
# second guest of a host that takes one, are refused with one line on each side and status 2; a guest with nobody to join is told so; the host that closes its lobby takes
# the session with it.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/net_lib.sh"

net_host --max-players 2

# Refused at the handshake: the guest prints why and ends with status 2; the host prints one line.
check_refused() {
  local role=$1 reason=$2
  net_expect_exit "$role" 2 15
  [ "$(net_count "$role" "^Network: refused by the host: $reason$")" = 1 ] ||
    e2e_fail "the $role guest does not say it was refused for $reason"
  e2e_wait_line "$E2E_DIR/host.err" "^Network: refused Guesta: $reason" 5
}
VEXBOLT_TEST_PROTOCOL_VERSION=99 net_launch protocol --join "127.0.0.1:$NET_PORT" --name Guesta
check_refused protocol "another protocol version"

net_start guest --join "127.0.0.1:$NET_PORT" --name Gina
e2e_wait_line "$ERR" "^Network: connected to Hosta$"
e2e_wait_line "$E2E_DIR/host.err" "^Network: Gina joined$"
net_launch second --join "127.0.0.1:$NET_PORT"
net_expect_exit second 2 15
[ "$(net_count second "^Network: refused by the host: the host has no room for another player$")" = 1 ] ||
  e2e_fail "the second guest does not say the host is taken"
[ "$(net_count host "^Network: refused Player: the host has no room for another player$")" = 1 ] ||
  e2e_fail "the host does not name the refusal"
[ "$(net_count host "joined")" = 1 ] || e2e_fail "the second guest was let in"

# Nobody on the port: the guest says so within the silence limit and ends with status 2.
net_launch lonely --join "127.0.0.1:$((NET_PORT + 1))"
net_expect_exit lonely 2 15
[ "$(net_count lonely "^Network: no answer from 127.0.0.1:$((NET_PORT + 1))$")" = 1 ] ||
  e2e_fail "the guest with no host does not say so"

# The host closes the game from its lobby: the guest hears it in one line and is back on its Play
# together screen, its session over; the host is back on its own, and q there quits both.
net_focus host
e2e_key Escape
net_use guest
e2e_wait_line "$ERR" "^Network: The host left the game$" 10
for role in host guest; do
  net_focus "$role"
  e2e_expect_running
  e2e_key q
  net_expect_exit "$role" 0 10
done
echo "PASS"
