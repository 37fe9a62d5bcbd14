#!/bin/bash
# Two game processes play a versus match over loopback, robots off, first to 1, on an arena whose
# second start lies one cell ahead of the first: the host's pipe bomb thrown straight ahead kills
# the guest, after the guest's p has cost it a point. The host chooses the mode with its lobby's keys, which saves it in its settings file,
# and the guest hears it as it joins. Both print the kill line, the winner and one match hash, both show the end screen, and
# each side's recording replays to that hash.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/net_lib.sh"

ARENA_TOOL=$BUILD_DIR/tools/arena/vexbolt-arena
[ -x "$ARENA_TOOL" ] || e2e_skip "vexbolt-arena is not built"
cat >"$E2E_DIR/duel.arena" <<'ARENA'
name = Duel
light A = 0.6 0.5 0.4
plan:
#########
#sp.....#
#...A...#
#w..w..w#
#########
ARENA
"$ARENA_TOOL" "$E2E_DIR/duel.arena" "$WORK" >/dev/null || e2e_fail "vexbolt-arena could not compile the duel arena"

# The least mouse sensitivity: stray pointer motion turns the host's aim by hundredths of a radian
# at most, which the bomb's reach allows for.
XDG_CONFIG_HOME=$E2E_DIR/host-config net_start host --host duel.level --port "$NET_PORT" --name Hosta \
  --mouse-sensitivity 0.01 --record "$E2E_DIR/host.vxr"
e2e_wait_line "$ERR" "^Network: hosting duel.level on port $NET_PORT$"
# m: versus, r: robots off, -: the score limit from 10 down to 1.
e2e_key m r minus minus minus minus minus minus minus minus minus
RULES="Versus: first to 1 or 5:00, robots off"
e2e_wait_line "$ERR" "^Network: the mode is now $RULES$" 5
for line in "mode = versus" "robots = off" "score-limit = 1"; do
  grep -qx "$line" "$E2E_DIR/host-config/vexbolt/settings.conf" || e2e_fail "the host's settings file lacks $line"
done
# The guest names the arena too: a recording names the level the game started with.
net_start guest duel.level --join "127.0.0.1:$NET_PORT" --name Gina --mouse-sensitivity 0.01 \
  --record "$E2E_DIR/guest.vxr"
e2e_wait_line "$ERR" "^Network: the host's mode: $RULES$" 15
net_start_match

# The guest's p ends it on both machines (-1), and it is back 3 s later at its own start, the one
# farthest from the host.
net_focus guest
e2e_key p
for role in host guest; do
  e2e_wait_line "$E2E_DIR/$role.out" "^Versus: Gina got themselves$" 15
  e2e_wait_line "$E2E_DIR/$role.out" "^Versus: Gina is back$" 15
done

# The throw's cooldown is 2 s of the match: the host clicks until the bomb is away.
net_focus host
e2e_move 0 0
for try in $(seq 1 20); do
  grep -q "^Versus: Hosta got" "$E2E_DIR/host.out" && break
  e2e_click 1
  sleep 0.5
done
for role in host guest; do
  e2e_wait_line "$E2E_DIR/$role.out" "^Versus: Hosta got Gina with a pipe bomb$" 30
  e2e_wait_line "$E2E_DIR/$role.out" "^Versus: Hosta wins$" 30
done
# Each side's recording replays on one machine to the hash both peers printed, with the same kill.
net_end_and_replay 60 "at the match's end"
for role in host guest; do
  grep -qx "Versus: Hosta wins" "$E2E_DIR/$role-timedemo.out" || e2e_fail "the $role's replay has another winner"
done
echo "PASS ($NET_HASH)"
