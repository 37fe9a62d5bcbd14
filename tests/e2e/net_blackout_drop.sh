#!/bin/bash
# net_blackout.sh with the link dark for 8 s: both sides drop the other and play on alone.
BLACKOUT_MS=8000 exec bash "$(dirname "$0")/net_blackout.sh" "$@"
