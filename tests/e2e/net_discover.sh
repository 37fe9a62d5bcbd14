#!/bin/bash
# Finding a game on the network from the menu, with keys only: a host of the command line answers
# the menus' queries; three players open Play together, see its game in the list within seconds,
# and join it with Down and Enter. The host's Enter starts the match for all four, and all print
# one hash.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/net_lib.sh"

net_host_four
for i in 1 2 3; do
  # Each guest's own port is one nobody uses, so that none of them answers as a host.
  net_start "guest$i" --port "$((NET_PORT + i))" --name "${NET_FOUR_NAMES[i]}"
  e2e_key Down Return
  e2e_wait_line "$ERR" "^Network: found Hosta's game of .* at 127\.0\.0\.1:$NET_PORT$" 10
  # The list's first game is the row below Host a game.
  e2e_key Down Return
  e2e_wait_line "$E2E_DIR/host.err" "^Network: ${NET_FOUR_NAMES[i]} joined$" 15
done

net_focus host
e2e_key Return
net_four_started
net_expect_one_hash 60 "among four players who found the game in their menus"
echo "PASS ($NET_HASH)"
