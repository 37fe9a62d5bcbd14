#!/bin/bash
# Four players on one machine: a host and three guests join over loopback from the command line,
# in small windows; a fifth guest is refused for want of room. The host's Enter starts the match
# for all four, each guest in its own place; a test hook ends it after four seconds of ticks on
# every machine alike, and all four print one hash.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/net_lib.sh"

net_host_four
for i in 1 2 3; do
  net_start "guest$i" --join "127.0.0.1:$NET_PORT" --name "${NET_FOUR_NAMES[i]}"
  e2e_wait_line "$E2E_DIR/host.err" "^Network: ${NET_FOUR_NAMES[i]} joined$" 15
done

net_launch fifth --join "127.0.0.1:$NET_PORT" --name Fifi
net_expect_exit fifth 2 15
[ "$(net_count fifth "^Network: refused by the host: the host has no room for another player$")" = 1 ] ||
  e2e_fail "the fifth guest does not say the host is full"
[ "$(net_count host "^Network: refused Fifi: the host has no room for another player$")" = 1 ] ||
  e2e_fail "the host does not name the refusal"

net_focus host
e2e_key Return
net_four_started
# Each guest moves, so that every player's inputs travel through the host.
for i in 1 2 3; do
  net_focus "guest$i"
  e2e_keydown w
  sleep 0.3
  e2e_keyup w
  e2e_click 1
done

net_expect_one_hash 60 "among four players"
echo "PASS ($NET_HASH)"
