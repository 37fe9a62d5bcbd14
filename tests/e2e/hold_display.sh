# Sourced by the scripts that use a display they did not start (level_tool.sh). An X server started without -noreset (xvfb-run's) resets
# whenever its last client leaves and refuses whoever connects in that moment. One idle client,
# connected before anything else and kept for the test's whole life, means the programs a test
# runs one after another never meet a reset.
DISPLAY_HOLDER_PID=

# e2e_hold_display LOG: connects the idle client, retrying: it may itself arrive during the reset
# that the previous test's end set off. Returns 1 (LOG says why) when the display stays shut.
e2e_hold_display() {
  local log=$1 i
  for i in $(seq 1 100); do
    # -spy on a property nobody sets: one line once connected, then it waits for events.
    xprop -root -spy VEXBOLT_DISPLAY_HOLDER >"$log" 2>&1 &
    DISPLAY_HOLDER_PID=$!
    while kill -0 "$DISPLAY_HOLDER_PID" 2>/dev/null && ! grep -q VEXBOLT_DISPLAY_HOLDER "$log"; do
      sleep 0.05
    done
    kill -0 "$DISPLAY_HOLDER_PID" 2>/dev/null && return 0
    wait "$DISPLAY_HOLDER_PID" 2>/dev/null || true
    DISPLAY_HOLDER_PID=
    sleep 0.1
  done
  return 1
}

# e2e_release_display: ends the idle client, at the test's end.
e2e_release_display() {
  [ -n "$DISPLAY_HOLDER_PID" ] || return 0
  kill "$DISPLAY_HOLDER_PID" 2>/dev/null || true
  wait "$DISPLAY_HOLDER_PID" 2>/dev/null || true
  DISPLAY_HOLDER_PID=
}
