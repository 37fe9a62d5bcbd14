# Sourced by the scripts that need an X display: the tools start a server when no display is set
# (xvfb_needed), each end-to-end test one of its own (xvfb_start). XVFB_PID is the server's process
# id, or empty when none was started here; xvfb_stop ends it.
XVFB_PID=

# xvfb_start: starts Xvfb on the first free display number, exports DISPLAY and returns once the
# server takes connections; returns 1 when it did not come up. The server picks the number itself
# and writes it to a descriptor when ready (-displayfd), so servers started at once never collide.
# XVFB_SCREEN sets the screen's size (WxHxDEPTH, default 1280x1024x24) for a test of larger windows.
xvfb_start() {
  local said deadline n=
  said=$(mktemp /tmp/vexbolt-xvfb.XXXXXX) || return 1
  # -noreset: the server would otherwise restart whenever its last client leaves, refusing the
  # next program that connects in that moment.
  Xvfb -displayfd 3 -screen 0 "${XVFB_SCREEN:-1280x1024x24}" -nolisten tcp -noreset 3>"$said" >/dev/null 2>&1 &
  XVFB_PID=$!
  # Bounded on the clock: a loaded machine may take seconds to start a server.
  deadline=$((SECONDS + 30))
  while [ "$SECONDS" -lt "$deadline" ] && kill -0 "$XVFB_PID" 2>/dev/null; do
    # The number comes as one line; read fails until its newline is there.
    IFS= read -r n <"$said" && break
    n=
    sleep 0.05
  done
  rm -f "$said"
  if [ -z "$n" ]; then
    xvfb_stop
    return 1
  fi
  export DISPLAY=:$n
}

# xvfb_stop: ends the server xvfb_start started, if any.
xvfb_stop() {
  [ -n "$XVFB_PID" ] || return 0
  kill "$XVFB_PID" 2>/dev/null || true
  wait "$XVFB_PID" 2>/dev/null || true
  XVFB_PID=
}

# xvfb_needed: starts a server when no display is set.
xvfb_needed() {
  [ -z "${DISPLAY:-}" ] || return 0
  xvfb_start || echo "xvfb.sh: Xvfb did not start" >&2
}
