#!/bin/bash
# A neighbour answers every query of the Play together screen with 1,000 forged games. The list
# keeps its bound and says once how many it left out; Down 30 times through it and Up 30 times
# come back to Host a game, and from there the name and Join by address are reached with keys:
# the name typed is saved, and the address typed joins the real host.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/net_lib.sh"

CHOSEN='rgb(255,204,77)'  # the colour of the row Enter acts on
HOST_ROW=700x26+60+80     # the first row under the title: Host a game's when nothing is hidden above
MORE_ABOVE=40x13+380+74   # where the orange mark of rows hidden above it shows
MARK='rgb(255,160,48)'
# host_chosen: Host a game is the chosen row: the first shown, with none hidden above it.
host_chosen() {
  [ "$(pixels_of "$CHOSEN" "$HOST_ROW")" -gt 50 ] && [ "$(pixels_of "$MARK" "$MORE_ABOVE")" -eq 0 ]
}
# expect_chosen_showing WHERE: the chosen row is drawn in the window.
expect_chosen_showing() {
  sleep 0.3
  [ "$(pixels_of "$CHOSEN")" -gt 50 ] || e2e_fail "the chosen row is off the screen $1"
}

"$BUILD_DIR/tests/discovery_probe" forge "$VEXBOLT_TEST_DISCOVERY_PORT" 120 1000 >"$E2E_DIR/forger.log" 2>&1 &
net_set forger PID $!
NET_ROLES="$NET_ROLES forger"

net_start host --host --port "$NET_PORT" --name Hosta
e2e_wait_line "$ERR" "^Network: hosting sample.level on port $NET_PORT$"

XDG_CONFIG_HOME=$E2E_DIR/guest-config net_start guest --port "$((NET_PORT + 1))" --name Gina
e2e_key Down Return
e2e_wait_line "$ERR" "^Network: [0-9]+ more games answered: only the 32 nearest are listed$" 10
xdotool key --delay 30 $(printf 'Down %.0s' $(seq 30))
expect_chosen_showing "after 30 presses of Down"
xdotool key --delay 30 $(printf 'Up %.0s' $(seq 30))
# The 30 Ups come back to Host a game while the list holds still. Under a flood it need not: a
# game unheard for 3 s leaves it and one heard comes in, and a chosen game's row moves with them,
# so a slow machine may overshoot or stop short. Up steps on until Host a game is chosen.
for _ in $(seq 1 40); do
  host_chosen && break
  e2e_key Up
done
host_chosen || e2e_fail "Up does not come back to Host a game"
# Up from Host a game is the name; Up again Join by address.
e2e_key Up
expect_chosen_showing "on the name"
e2e_key BackSpace BackSpace BackSpace BackSpace
type_text Flood
e2e_wait_line "$E2E_DIR/guest-config/vexbolt/settings.conf" "^name = Flood$" 5
e2e_key Up
expect_chosen_showing "on Join by address"
e2e_key Return
type_text "127.0.0.1:$NET_PORT"
e2e_key Return
e2e_wait_line "$E2E_DIR/host.err" "^Network: Flood joined$" 15

told=$(net_count guest "more games answered")
[ "$told" = 1 ] || e2e_fail "the console told of the games left out $told times, not once"
found=$(net_count guest "^Network: found ")
[ "$found" -le 33 ] || e2e_fail "$found games found were told one by one: more than the list holds"
kill -0 "$(net_var forger PID)" 2>/dev/null || e2e_fail "the forger ended early: $(cat "$E2E_DIR/forger.log")"
echo "PASS ($found games told one by one; $(grep -m1 'more games answered' "$E2E_DIR/guest.err"))"
