#!/bin/bash
# Faults of one guest in a four-player versus match, every side recording. Gus joins through the
# relay, whose link goes dark for 1.5 s once the match runs: every game waits for his inputs and
# goes on when the link is back, nobody dropped. Gina and Gus each take a point off themselves (p),
# so that the time limit has one winner. About 5 s in, Gwen's process is killed: the host lets her
# go and tells the others, and the three who remain play on to the limit with one hash. Each of
# their recordings replays to that hash, at its pace, as a timedemo, and through the sync test one
# and eight ticks ahead: her leave out of the physics stays out through every restore.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/net_lib.sh"

net_host_four --versus --time-limit 10 --record "$E2E_DIR/host.vxr"
# No loss and 1-2 ms: only the blackout is a fault.
net_relay $((NET_PORT + 1)) 31 0 1 2 0
for i in 1 2 3; do
  port=$NET_PORT
  [ "$i" = 2 ] && port=$((NET_PORT + 1))
  net_start "guest$i" --join "127.0.0.1:$port" --name "${NET_FOUR_NAMES[i]}" --record "$E2E_DIR/guest$i.vxr"
  e2e_wait_line "$E2E_DIR/host.err" "^Network: ${NET_FOUR_NAMES[i]} joined$" 15
done
net_focus host
e2e_key Return
net_four_started
started=$SECONDS

net_focus guest1
e2e_keydown w
echo "blackout 1500" >&3
e2e_wait_line "$E2E_DIR/relay.log" "^dark$" 5
sleep 0.3
e2e_keyup w
e2e_wait_line "$E2E_DIR/relay.log" "^light$" 10
for i in 1 2; do
  net_focus "guest$i"
  e2e_key p
done

sleep $((5 - (SECONDS - started) > 0 ? 5 - (SECONDS - started) : 0))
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
for role in $NET_MATCH_ROLES; do
  grep -qx "Versus: Hosta wins" "$E2E_DIR/$role.out" || e2e_fail "the $role game has another winner"
done
net_quit guest1 guest2 host
NET_REPLAY_MODES="play timedemo synctest-1 synctest-8"
net_expect_replay "$NET_MATCH_ROLES"
echo "PASS ($NET_HASH)"
