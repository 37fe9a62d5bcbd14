#!/bin/bash
# A host fills its free places with two hard bots from its lobby's rows; the guest sees them in its
# lobby. Host and guest play a short versus match with them over loopback: both end on one hash,
# and each side's recording replays to it and passes the sync test.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/net_lib.sh"

export VEXBOLT_TEST_MATCH_END_TICK=240
XDG_CONFIG_HOME=$E2E_DIR/host-config net_host --mode versus --robots off --record "$E2E_DIR/host.vxr"
# Up from the mode wraps to the last row, the bots: two, then their skill under them, hard.
e2e_key Up Right Right Down Right
e2e_wait_line "$ERR" "^Network: the bots are now 2 hard$" 5
net_start guest --join "127.0.0.1:$NET_PORT" --name Gina --record "$E2E_DIR/guest.vxr"
e2e_wait_line "$E2E_DIR/guest.err" "^Network: in the lobby: Hosta \(host\), Gina, Bot Ada \(bot\), Bot Max \(bot\)$" 20
net_start_match
net_end_and_replay 90 "with two bots"
for role in host guest; do
  grep -q "^Versus: .*Bot \(Ada\|Max\)" "$E2E_DIR/$role-timedemo.out" ||
    echo "note: no bot scored in the $role's short match"
done
echo "PASS ($NET_HASH)"
