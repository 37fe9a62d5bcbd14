#!/bin/bash
# A host killed outright mid-match: the guest drops it, plays on alone, and once out of that match
# is a one-player game again: back on its Play together screen, Escape leads to the main menu, whose
# Start plays a match of its own (p, a one-player match's own key, ends it at the end screen).
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/net_lib.sh"

net_match_of_two
sleep 2
kill -KILL "$(net_var host PID)"
net_set host PID ""

net_focus guest
e2e_wait_line "$ERR" "^Network: Hosta dropped out: playing on alone$" 12
e2e_key Escape
e2e_wait_line "$OUT" "^Match hash:" 10
e2e_expect_running
e2e_key Escape Return p
e2e_wait_end_screen 30
e2e_key Return q
net_expect_exit guest 0 10
echo "PASS"
