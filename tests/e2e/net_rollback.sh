#!/bin/bash
# A match of two across a city: the relay holds every datagram 70-80 ms each way (a 150 ms round
# trip with jitter, so datagrams may overtake each other) and drops 2 % of them. The guest flies,
# turns fast and throws while the host throws, so each side guesses the other's input wrong now and
# then and plays ticks again. Both end on one hash, both recordings replay to it and pass the sync
# test eight ticks ahead, and each side reports its rollbacks, at least one side having rolled back.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/net_lib.sh"

# Ten seconds of ticks: the match ends on the same tick on both machines.
export VEXBOLT_TEST_MATCH_END_TICK=600
net_host --record "$E2E_DIR/host.vxr"
join_port=$((NET_PORT + 1))
net_relay "$join_port" 30 2 70 80
net_start guest --join "127.0.0.1:$join_port" --name Gina --record "$E2E_DIR/guest.vxr"
net_start_match

# The guest flies, swings its view both ways in quick motions and throws both weapons; the host
# throws twice. Every change is a new input the other side had guessed as the last one.
net_focus guest
e2e_keydown w
for dx in 200 -260 320 -180 90; do
  e2e_move "$dx" -10
done
e2e_click 1
e2e_keyup w
e2e_key 2
e2e_move -150 20
e2e_click 1
net_focus host
e2e_click 1
e2e_move 120 0
e2e_click 1

net_end_and_replay 120 "through a 150 ms link"

# rollback_figure ROLE N: the N-th figure of the role's rollback line (1 input delay, 2 ticks
# waited, 3 rollbacks, 4 their rate, 5 mean depth, 6 worst depth, 7 worst frame); figures after
# these are the line's own.
ROLLBACK_LINE='^Network: rollback: input delay ([0-9]+) ticks, ([0-9]+) ticks waited, ([0-9]+) rollbacks \(([0-9.]+) a second\), depth mean ([0-9.]+) worst ([0-9]+), worst frame ([0-9.]+) ms(, .*)?$'
rollback_figure() { sed -nE "s/$ROLLBACK_LINE/\\$2/p" "$E2E_DIR/$1.err" | head -n 1; }

rolled_back=0
for role in host guest; do
  [ "$(net_count "$role" "$ROLLBACK_LINE")" = 1 ] ||
    e2e_fail "the $role printed no rollback line: $(grep '^Network: \(match of\|rollback\|lockstep\)' "$E2E_DIR/$role.err")"
  # Never more ticks played again than the guesses may run ahead.
  [ "$(rollback_figure "$role" 6)" -le 8 ] || e2e_fail "the $role rolled back $(rollback_figure "$role" 6) ticks at once"
  rolled_back=$((rolled_back + $(rollback_figure "$role" 3)))
  echo "$role: $(grep -E "$ROLLBACK_LINE" "$E2E_DIR/$role.err")"
done
[ "$rolled_back" -gt 0 ] || e2e_fail "neither side rolled back: the guesses were never tested"
echo "PASS ($NET_HASH)"
