#!/bin/bash
# net_blackout.sh with only the inputs lost for 8 s while the peers still answer each other: both
# sides drop the other by the match's deadline and play on alone.
RELAY_COMMAND=starve BLACKOUT_MS=8000 exec bash "$(dirname "$0")/net_blackout.sh" "$@"
