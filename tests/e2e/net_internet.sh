#!/bin/bash
# Play across a router made of network namespaces (router_lib.sh), one case a run:
#   open    the host's router (miniupnpd) opens the port; the guest outside joins by the invite
#           code (--join); both end on one hash, both recordings replay, and once the host
#           has quit the router holds no mapping
#   closed  a router without UPnP and NAT-PMP: the lobby gives the forwarding advice and the
#           guest's join ends with no answer within 5 s; a mistyped code is refused at once; a
#           router that drops the questions is told as no router within 3 s
#   lease   a guest outside joins by the code typed into its menu; while the host lives its
#           (short) lease is renewed; killed with SIGKILL, it leaves its mapping, which lapses
#           with the lease
#   junk    a router answering junk and over-long fields: only the line shown changes, and a
#           guest on the LAN plays a match to one hash
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/net_lib.sh"
source "$(dirname "$0")/router_lib.sh"

CASE=$4
PORT=29517
export VEXBOLT_TEST_MATCH_END_TICK=120
OPENED="^Network: Internet: $ROUTER_PUBLIC:$PORT - your router opened the port$"

# internet_host [ARGS...]: the host Hosta on the LAN with ARGS, hosting.
internet_host() {
  router_in "$ROUTER_LAN"
  net_start host --host --port "$PORT" --name Hosta "$@"
  e2e_wait_line "$ERR" "^Network: hosting sample.level on port $PORT$" 15
}

# expect_mappings N WHAT: the router holds N UDP mappings.
expect_mappings() {
  local count
  count=$(router_mappings | grep -c . || true)
  [ "$count" = "$1" ] || e2e_fail "the router holds $count mappings $2, not $1: $(router_mappings)"
}

# wait_mappings N SECONDS WHAT: the router comes to hold N UDP mappings within SECONDS.
wait_mappings() {
  local i
  for i in $(seq 1 $(($2 * 10))); do
    [ "$(router_mappings | grep -c . || true)" = "$1" ] && return 0
    sleep 0.1
  done
  expect_mappings "$1" "$3"
}

case $CASE in
open)
  router_upnp yes yes
  internet_host --record "$E2E_DIR/host.vxr"
  # The lobby is up while the router is asked: its word comes within the 3 s a router is given.
  e2e_wait_line "$ERR" "$OPENED" 5
  code=$(sed -n 's/^Network: Invite code: \([A-Z0-9-]*\) .*/\1/p' "$ERR")
  [ -n "$code" ] || e2e_fail "no invite code on the console"
  expect_mappings 1 "while hosting"
  router_in "$ROUTER_OUT"
  net_start guest --name Gina --join "$code" --record "$E2E_DIR/guest.vxr"
  net_start_match
  net_end_and_replay 120 "across the router"
  wait_mappings 0 2 "after the host quit"
  echo "PASS: joined by $code across the router ($NET_HASH)"
  ;;
closed)
  # The guest's typo: refused by its check symbol before any window or packet.
  set +e
  started=$SECONDS
  (cd "$WORK" && ip netns exec "$ROUTER_OUT" timeout 5 "$GAME" --join K7QM-3XPB >"$E2E_DIR/typo.out" 2>"$E2E_DIR/typo.err")
  status=$?
  set -e
  [ "$status" = 2 ] || e2e_fail "a mistyped code ended with status $status, not 2"
  grep -q "^Network: That invite code is mistyped" "$E2E_DIR/typo.err" || e2e_fail "no line for a mistyped code: $(cat "$E2E_DIR/typo.err")"
  [ $((SECONDS - started)) -le 1 ] || e2e_fail "a mistyped code took $((SECONDS - started)) s to refuse"
  internet_host
  e2e_wait_line "$ERR" "^Network: Internet: the router did not open the port. Forward UDP $PORT to $ROUTER_LAN_HOST on your router, or play on this network$" 5
  grep -q "Invite code" "$ERR" && e2e_fail "a code was given for a port nobody opened"
  router_in "$ROUTER_OUT"
  net_start guest --name Gina --join "$ROUTER_PUBLIC:$PORT"
  e2e_wait_line "$ERR" "^Network: no answer from $ROUTER_PUBLIC:$PORT$" 5
  net_expect_exit guest 2 5
  net_quit host
  # A router that drops the questions unanswered: the host is told within the 3 s it gives one.
  ip netns exec "$ROUTER_NS" nft add rule inet filter prerouting udp dport '{ 1900, 5351 }' drop
  internet_host
  e2e_wait_line "$ERR" "^Network: Internet: no router answered$" 4
  e2e_expect_running
  echo "PASS: forwarding advice, no answer from outside, a silent router told"
  ;;
lease)
  export VEXBOLT_TEST_PORT_LEASE=3
  router_upnp yes yes
  internet_host
  e2e_wait_line "$ERR" "$OPENED" 5
  expect_mappings 1 "while hosting"
  code=$(sed -n 's/^Network: Invite code: \([A-Z0-9-]*\) .*/\1/p' "$ERR")
  # The guest outside types the code into its menu: Play together, then Up from Host a game is the
  # name, Up Join by address, Up Join by code.
  router_in "$ROUTER_OUT"
  net_start guest --name Gina
  e2e_key Down Return Up Up Up Return
  type_text "$code"
  e2e_key Return
  e2e_wait_line "$ERR" "^Network: connected to Hosta$" 5
  # Past its first lease the mapping is still there: the host renewed it.
  net_use host
  sleep 4.5
  expect_mappings 1 "4.5 s into a 3 s lease"
  kill -KILL "$GAME_PID"
  net_expect_exit host 137 5
  expect_mappings 1 "right after the host was killed"
  wait_mappings 0 8 "once a killed host's lease ran out"
  echo "PASS: renewed while hosting, lapsed after a kill"
  ;;
junk)
  router_run "$ROUTER_NS" fake-upnp python3 "$ROUTER_TOOLS/fake_router.py" upnp 192.168.77.1
  e2e_wait_line "$ROUTER_DIR/fake-upnp.log" "router ready" 10
  internet_host
  e2e_wait_line "$ERR" "^Network: Internet: your router opened UDP $PORT but gave no public address$" 5
  grep -q "soap AddPortMapping" "$ROUTER_DIR/fake-upnp.log" || e2e_fail "the junk router was never asked to map"
  e2e_screen "$E2E_DIR/junk-lobby.png"
  net_start guest --name Gina --join "$ROUTER_LAN_HOST:$PORT"
  net_start_match
  net_expect_one_hash 60 "beside a junk router"
  # A gateway answering NAT-PMP with junk alone: it did not open the port.
  net_quit host guest
  kill $ROUTER_PIDS
  router_run "$ROUTER_NS" fake-natpmp python3 "$ROUTER_TOOLS/fake_router.py" natpmp 192.168.77.1
  e2e_wait_line "$ROUTER_DIR/fake-natpmp.log" "router ready" 10
  internet_host
  e2e_wait_line "$ERR" "^Network: Internet: the router did not open the port. Forward UDP $PORT to $ROUTER_LAN_HOST" 5
  grep -q "natpmp 1" "$ROUTER_DIR/fake-natpmp.log" || e2e_fail "the junk gateway was never asked to map"
  e2e_expect_running
  echo "PASS: junk answers changed only the line ($NET_HASH)"
  ;;
*)
  e2e_fail "unknown case '$CASE'"
  ;;
esac
