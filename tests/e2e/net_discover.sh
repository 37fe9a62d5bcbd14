#!/bin/bash
# Finding a game on the network from the menu, with keys only: a host of the command line answers
# the menus' queries; three players open Play together, see its game in the list within seconds,
# and join it with Down and Enter. The host's Enter starts the match for all four, and all print
# one hash.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/net_lib.sh"

export VEXBOLT_TEST_MATCH_END_TICK=240
NET_WINDOW_SIZE=320x240
NET_MATCH_ROLES="host guest1 guest2 guest3"
names=(Hosta Gina Gus Gwen)

net_start host --host --port "$NET_PORT" --name Hosta
e2e_wait_line "$ERR" "^Network: hosting sample.level on port $NET_PORT$"
for i in 1 2 3; do
  # Each guest's own port is one nobody uses, so that none of them answers as a host.
  net_start "guest$i" --port "$((NET_PORT + i))" --name "${names[i]}"
  e2e_key Down Return
  e2e_wait_line "$ERR" "^Network: found Hosta's game of .* at 127\.0\.0\.1:$NET_PORT$" 10
  # The list's first game is the row below Host a game.
  e2e_key Down Return
  e2e_wait_line "$E2E_DIR/host.err" "^Network: ${names[i]} joined$" 15
done

net_focus host
e2e_key Return
for role in $NET_MATCH_ROLES; do
  e2e_wait_line "$E2E_DIR/$role.err" "^Network: match of Hosta, Gina, Gus and Gwen started$" 15
done
net_expect_one_hash 60 "among four players who found the game in their menus"
echo "PASS ($NET_HASH)"
