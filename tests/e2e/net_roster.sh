#!/bin/bash
# The lobby of three: a host and two guests on loopback. Every machine lists every player, in the
# same order, as the host's roster tells; the host's Left and Right on its rules' rows set the mode
# and limits, which every guest hears as it joins and at each change; a guest that leaves is gone
# from every list.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/net_lib.sh"

XDG_CONFIG_HOME=$E2E_DIR/host-config net_start host --host crossroads.level --port "$NET_PORT" --name Hosta
e2e_wait_line "$ERR" "^Network: hosting crossroads.level on port $NET_PORT$"
# The mode's row first: Right to versus; Down to the score limit, Left seven times from 10 to 3;
# Down twice to the robots, Right to off.
e2e_key Right Down Left Left Left Left Left Left Left Down Down Right
RULES="Versus: first to 3 or 5:00, robots off"
e2e_wait_line "$ERR" "^Network: the mode is now $RULES$" 5
for line in "mode = versus" "robots = off" "score-limit = 3"; do
  grep -qx "$line" "$E2E_DIR/host-config/vexbolt/settings.conf" || e2e_fail "the host's settings file lacks $line"
done

net_start guest1 --join "127.0.0.1:$NET_PORT" --name Gina
e2e_wait_line "$E2E_DIR/host.err" "^Network: Gina joined$" 15
net_start guest2 --join "127.0.0.1:$NET_PORT" --name Gus
e2e_wait_line "$E2E_DIR/host.err" "^Network: Gus joined$" 15
ALL="Hosta \(host\), Gina, Gus"
for role in host guest1 guest2; do
  e2e_wait_line "$E2E_DIR/$role.err" "^Network: in the lobby: $ALL$" 10
done
for role in guest1 guest2; do
  e2e_wait_line "$E2E_DIR/$role.err" "^Network: the host's mode: $RULES$" 5
done

# A change with the guests there reaches both: Right on the robots' row, still chosen.
net_focus host
e2e_key Right
for role in guest1 guest2; do
  e2e_wait_line "$E2E_DIR/$role.err" "^Network: the host's mode: Versus: first to 3 or 5:00, robots on$" 5
done
# A guest's keys change nothing of the rules.
CHANGES=$(net_count host "the mode is now")
net_focus guest1
e2e_key Left Down Right m
sleep 0.5
[ "$(net_count host "the mode is now")" = "$CHANGES" ] || e2e_fail "a guest's keys changed the host's rules"

# Gus leaves: the host and Gina list the two left.
net_focus guest2
e2e_key Escape
for role in host guest1; do
  e2e_wait_line "$E2E_DIR/$role.err" "^Network: in the lobby: Hosta \(host\), Gina$" 10
done
for role in host guest1 guest2; do
  [ "$(net_count "$role" "malformed")" = 0 ] || e2e_fail "the $role dropped a malformed packet"
done
echo "PASS"
