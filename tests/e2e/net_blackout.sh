#!/bin/bash
# A match through the relay, whose link goes dark both ways for BLACKOUT_MS (2000 by default) once
# the match runs. A short blackout heals: both sides go on and print the same match hash, nobody is
# dropped. A long one (net_blackout_drop.sh, 8 s) ends in a drop on both sides within 6 s of the
# link going dark, and each side plays on alone to its own end screen. With RELAY_COMMAND=starve
# (net_starve.sh) only the inputs are lost while the peers still answer each other: the match's own
# deadline drops them the same way.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/net_lib.sh"
BLACKOUT_MS=${BLACKOUT_MS:-2000}
RELAY_COMMAND=${RELAY_COMMAND:-blackout}

now_ms() { echo $(($(date +%s%N) / 1000000)); }

net_host
join_port=$((NET_PORT + 1))
# 2 % loss, 5-15 ms, 2 % twice.
net_relay "$join_port" 27 2 5 15 2
net_start guest --join "127.0.0.1:$join_port" --name Gina
net_start_match

# The guest walks a little so that the inputs on either side of the blackout are not all alike.
net_focus guest
e2e_keydown w
sleep 1
echo "$RELAY_COMMAND $BLACKOUT_MS" >&3
dark_ms=$(now_ms)
e2e_wait_line "$E2E_DIR/relay.log" "^(dark|starving)$" 5
sleep 0.3
e2e_keyup w

if [ "$BLACKOUT_MS" -lt 5000 ]; then
  e2e_wait_line "$E2E_DIR/relay.log" "^(light|fed)$" $((BLACKOUT_MS / 1000 + 5))
  net_expect_one_hash 240 "after a ${BLACKOUT_MS} ms blackout"
  echo "PASS ($NET_HASH)"
  exit 0
fi

# Both sides drop the other within 6 s of the link going dark.
host_dropped_ms= guest_dropped_ms=
while [ -z "$host_dropped_ms" ] || [ -z "$guest_dropped_ms" ]; do
  [ $(($(now_ms) - dark_ms)) -lt 6000 ] || break
  if [ -z "$host_dropped_ms" ] && [ "$(net_count host "^Network: Gina dropped out: playing on alone$")" = 1 ]; then
    host_dropped_ms=$(($(now_ms) - dark_ms))
  fi
  if [ -z "$guest_dropped_ms" ] && [ "$(net_count guest "^Network: Hosta dropped out: playing on alone$")" = 1 ]; then
    guest_dropped_ms=$(($(now_ms) - dark_ms))
  fi
  sleep 0.05
done
[ -n "$host_dropped_ms" ] || { net_use host; e2e_fail "the host did not drop the guest within 6 s of the blackout"; }
[ -n "$guest_dropped_ms" ] || { net_use guest; e2e_fail "the guest did not drop the host within 6 s of the blackout"; }
echo "dropped after the link went dark: host $host_dropped_ms ms, guest $guest_dropped_ms ms"
if [ "$RELAY_COMMAND" = starve ]; then
  # The peers still heard each other: the match's deadline dropped them, not the silence.
  [ "$(net_count host "^Network: Gina kept the match waiting too long$")" = 1 ] || e2e_fail "the host's drop was not the match's deadline"
  [ "$(net_count guest "^Network: Hosta kept the match waiting too long$")" = 1 ] || e2e_fail "the guest's drop was not the match's deadline"
fi
# Each plays on alone to its own end screen.
for role in host guest; do
  net_use "$role"
  e2e_wait_line "$OUT" "^Match hash:" 240
  net_focus "$role"
  e2e_wait_end_screen 30
done
echo "PASS"
