#!/bin/bash
# Two machines that part at tick 60 (a test hook lifts the first player on the host's only): both
# stop the match with a line naming the tick and both hashes and one naming their report, each
# writes its report into its own state folder, and a plain diff of the two begins at the part
# that differs. Both are back in the menu, still together: the host's Start plays the next match.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/net_lib.sh"

VEXBOLT_TEST_DESYNC_TICK=60 XDG_STATE_HOME=$E2E_DIR/host-state net_start host --host --port "$NET_PORT" --name Hosta
e2e_wait_line "$ERR" "^Network: hosting sample.level on port $NET_PORT$"
XDG_STATE_HOME=$E2E_DIR/guest-state net_start guest --join "127.0.0.1:$NET_PORT" --name Gina
e2e_wait_line "$E2E_DIR/host.err" "^Network: Gina joined$" 15
net_focus host
e2e_key Return

for role in host guest; do
  e2e_wait_line "$E2E_DIR/$role.err" "^Network: desync at tick 60: host [0-9a-f]{16}, guest [0-9a-f]{16}$" 30
  e2e_wait_line "$E2E_DIR/$role.err" \
    "^Network: the match stopped: its report is $E2E_DIR/$role-state/vexbolt/desync-1-60-$role.txt$" 5
done
[ "$(grep 'desync at' "$E2E_DIR/host.err")" = "$(grep 'desync at' "$E2E_DIR/guest.err")" ] ||
  e2e_fail "the sides name another tick or other hashes"
host_report=$E2E_DIR/host-state/vexbolt/desync-1-60-host.txt
guest_report=$E2E_DIR/guest-state/vexbolt/desync-1-60-guest.txt
first=$(diff "$host_report" "$guest_report" | grep -m1 '^[<>]' || true)
case "$first" in
  "< player 0: position "*) ;;
  *) e2e_fail "the reports' diff begins at '$first', not at the first player" ;;
esac

net_focus host
e2e_key Return
for role in host guest; do
  e2e_wait_line "$E2E_DIR/$role.err" "its report is .*/desync-2-60-$role.txt$" 30
done
for role in host guest; do
  net_focus "$role"
  e2e_key q
  net_expect_exit "$role" 0 10
done
echo "PASS"
