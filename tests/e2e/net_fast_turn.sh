#!/bin/bash
# A fast turn in a match of two: the host plays at the highest mouse sensitivity, where a motion of
# 30 pixels turns the view by several whole turns, and turns both ways while the guest flies. The
# match goes on to its end on both machines with the same hash.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/net_lib.sh"

net_start host --host --port "$NET_PORT" --name Hosta --mouse-sensitivity 100
e2e_wait_line "$ERR" "^Network: hosting sample.level on port $NET_PORT$"
net_start guest --join "127.0.0.1:$NET_PORT" --name Gina
e2e_wait_line "$E2E_DIR/host.err" "^Network: Gina joined$" 15
net_focus host
e2e_key Return
for role in host guest; do
  e2e_wait_line "$E2E_DIR/$role.err" "^Network: match of Hosta and Gina started$" 15
done

net_focus host
for dx in 30 -45 30 250 -300; do
  e2e_move "$dx" 0
done
e2e_click 1
net_focus guest
e2e_keydown w
sleep 1
e2e_keyup w
e2e_click 1

# Neither side waits for good: the robots end the match on both, with one hash.
for role in host guest; do
  e2e_wait_line "$E2E_DIR/$role.out" "^Match hash:" 180
done
host_hash=$(grep -m1 '^Match hash:' "$E2E_DIR/host.out")
guest_hash=$(grep -m1 '^Match hash:' "$E2E_DIR/guest.out")
[ "$host_hash" = "$guest_hash" ] || e2e_fail "the peers' hashes differ: host '$host_hash', guest '$guest_hash'"
[ "$(net_count host "dropped out|desync|kept the match waiting")$(net_count guest "dropped out|desync|kept the match waiting")" = 00 ] ||
  e2e_fail "a desync or a drop was reported: $(cat "$E2E_DIR/host.err" "$E2E_DIR/guest.err")"
echo "PASS ($host_hash)"
