#!/bin/bash
# A fast turn in a match of two: the host plays at the highest mouse sensitivity, where a motion of
# 30 pixels turns the view by several whole turns, and turns both ways while the guest flies. The
# match goes on to its end on both machines with the same hash.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/net_lib.sh"

net_match_of_two --mouse-sensitivity 100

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
net_expect_one_hash 180 "after a fast turn"
echo "PASS ($NET_HASH)"
