#!/bin/bash
# The scripted two-player match of net_match.sh through a relay that delays every datagram by
# 20-60 ms and drops 5 % of them, played in lockstep with 3 ticks of input delay (net_match.sh
# plays it with rollback): the hashes still agree and the match completes.
NET_RELAY=1 NET_GAME_ARGS="--input-delay 3" exec bash "$(dirname "$0")/net_match.sh" "$@"
