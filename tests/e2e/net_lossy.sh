#!/bin/bash
# The scripted two-player match of net_match.sh through a relay that delays every datagram by
# 20-60 ms and drops 5 % of them: the hashes still agree and the match completes.
NET_RELAY=1 exec bash "$(dirname "$0")/net_match.sh" "$@"
