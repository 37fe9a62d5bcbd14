#!/bin/bash
# A player's process ended by a signal says quit first: SIGTERM to a guest in a match, and SIGHUP
# to a host in its menu, and the other side says the player left at once, not after the silence
# limit. Each signalled process ends with status 128 + the signal's number.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/net_lib.sh"

# left_within ROLE SECONDS: the role's game says someone left, within SECONDS of now.
left_within() {
  local since=$(date +%s%N)
  e2e_wait_line "$E2E_DIR/$1.err" "^Network: .*left" 5
  local took=$((($(date +%s%N) - since) / 1000000))
  [ "$took" -le $(($2 * 1000)) ] || e2e_fail "the $1 game said 'left' $took ms after the signal"
}

net_match_of_two
sleep 1
kill -TERM "$(net_var guest PID)"
left_within host 1
net_expect_exit guest 143 5
net_use host
e2e_expect_running
[ "$(net_count host "dropped out")" = 0 ] || e2e_fail "the host took the signalled guest for a drop"

# The host's process, back in its menu, with a new guest waiting there too.
net_start late --join "127.0.0.1:$NET_PORT" --name Lou
e2e_wait_line "$E2E_DIR/host.err" "^Network: Lou joined$" 15
kill -HUP "$(net_var host PID)"
left_within late 1
net_expect_exit host 129 5
net_focus late
e2e_key q
net_expect_exit late 0 10
echo "PASS"
