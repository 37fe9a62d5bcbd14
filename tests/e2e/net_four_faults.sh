#!/bin/bash
# Faults of one guest in a four-player match. Gus joins through the relay, whose link goes dark for
# 1.5 s once the match runs: every game waits for his inputs and goes on when the link is back,
# nobody dropped. Then Gwen's process is killed: the host lets her go and tells the others, and the
# three who remain play on to the test hook's end with one hash.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/net_lib.sh"

net_host_four
# No loss and 1-2 ms: only the blackout is a fault.
net_relay $((NET_PORT + 1)) 31 0 1 2 0
for i in 1 2 3; do
  port=$NET_PORT
  [ "$i" = 2 ] && port=$((NET_PORT + 1))
  net_start "guest$i" --join "127.0.0.1:$port" --name "${NET_FOUR_NAMES[i]}"
  e2e_wait_line "$E2E_DIR/host.err" "^Network: ${NET_FOUR_NAMES[i]} joined$" 15
done
net_focus host
e2e_key Return
net_four_started

net_focus guest1
e2e_keydown w
echo "blackout 1500" >&3
e2e_wait_line "$E2E_DIR/relay.log" "^dark$" 5
sleep 0.3
e2e_keyup w
e2e_wait_line "$E2E_DIR/relay.log" "^light$" 10

kill -KILL "$(net_var guest3 PID)"
net_set guest3 PID ""
NET_MATCH_ROLES="host guest1 guest2"
for role in $NET_MATCH_ROLES; do
  e2e_wait_line "$E2E_DIR/$role.err" "^Network: Gwen dropped$" 20
  [ "$(net_count "$role" "Gus (dropped|kept)")" = 0 ] || e2e_fail "the $role game dropped Gus for a blackout of 1.5 s"
done
# Gwen's silence is awaited and named; only a desync would be a fault here.
NET_FAULT_LINES="desync"
net_expect_one_hash 60 "after a blackout and a lost guest"
echo "PASS ($NET_HASH)"
