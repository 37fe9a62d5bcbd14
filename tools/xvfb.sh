# Sourced by the scripts that need an X display: when none is set, starts Xvfb on the display given
# as the argument, exports DISPLAY and waits for the server. XVFB_PID is the server's process id, or
# empty when a display was already there; the caller stops it.
XVFB_PID=
if [ -z "${DISPLAY:-}" ]; then
  # -noreset: the server would otherwise restart whenever its last client leaves, refusing the
  # next program that connects in that moment.
  Xvfb "$1" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
  XVFB_PID=$!
  export DISPLAY=$1
  for _ in $(seq 1 50); do
    xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
  done
fi
