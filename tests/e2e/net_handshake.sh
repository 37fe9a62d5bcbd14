#!/bin/bash
# The handshake's failures, each told on the console: a port in use, an unknown host name and a bad
# address end the game with status 2 before any window opens; a guest whom nothing answers is told
# within 5 s of its window; a guest of another build is refused at the handshake.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/net_lib.sh"

# no_window ROLE LINE ARGS...: the game ends with status 2 and LINE on its error stream, and no
# window of it appears meanwhile.
no_window() {
  local role=$1 line=$2 before i
  shift 2
  before=$(net_windows)
  net_launch "$role" "$@"
  for i in $(seq 1 100); do
    [ -z "$(comm -13 <(echo "$before") <(net_windows))" ] || e2e_fail "the $role game opened a window"
    kill -0 "$GAME_PID" 2>/dev/null || break
    sleep 0.05
  done
  net_expect_exit "$role" 2 5
  [ "$(net_count "$role" "$line")" = 1 ] || e2e_fail "the $role game does not say: $line"
}

net_start host --host --port "$NET_PORT" --name Hosta
e2e_wait_line "$ERR" "^Network: hosting sample.level on port $NET_PORT$"
no_window busy "^Network: cannot listen on port $NET_PORT$" --host --port "$NET_PORT"
no_window unknown "^Network: unknown host no-such-host.invalid$" --join no-such-host.invalid
no_window bad "^Network: unknown host 300.1.2.3$" --join 300.1.2.3

# Another build: the same files, another fingerprint.
VEXBOLT_TEST_FINGERPRINT=1 net_launch build --join "127.0.0.1:$NET_PORT" --name Guesta
net_expect_exit build 2 15
[ "$(net_count build "^Network: refused by the host: another build of the game$")" = 1 ] ||
  e2e_fail "the guest of another build is not told so"
e2e_wait_line "$E2E_DIR/host.err" "^Network: refused Guesta: another build of the game$" 5

# Nobody on the port: told within 5 s of the window, not at ENet's own give-up.
net_start lonely --join "127.0.0.1:$((NET_PORT + 1))"
opened=$(date +%s%N)
net_expect_exit lonely 2 10
took=$((($(date +%s%N) - opened) / 1000000))
[ "$(net_count lonely "^Network: no answer from 127.0.0.1:$((NET_PORT + 1))$")" = 1 ] ||
  e2e_fail "the guest with no host does not say so"
[ "$took" -le 5000 ] || e2e_fail "the guest with no host was told $took ms after its window opened"
echo "PASS"
