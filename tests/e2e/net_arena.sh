#!/bin/bash
# The guest plays the host's arena without having it. The host plays hall.level, an arena of its
# own (the sample arena with one crate fewer: another checksum, another match, and another build
# fingerprint than the guest's own arena would give). A guest started in a folder without it, naming no level, downloads it
# into its cache with --join alone, and the match ends with one hash on both sides; a second guest
# finds it in the cache and downloads nothing. Through the test relay, a download corrupted on the
# way, or cut off by a blackout, is refused with a line, ends the guest with status 2, and leaves
# nothing in the cache.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/net_lib.sh"

# The graphics driver keeps its compiled shaders where it did: compiling them afresh would stall the
# first frames of a match for seconds, past the peers' patience.
# (the driver adds its own folder's name to this one).
export MESA_SHADER_CACHE_DIR=${MESA_SHADER_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}}
export XDG_CACHE_HOME=$E2E_DIR/cache
GUEST_DATA=$E2E_DIR/guest-run
cp -r "$RUN_DIR" "$GUEST_DATA"
# Renaming the marker keeps every length in the file. big.3ds: the sample arena with bytes after
# its end, which the reader never looks at, to make its download last seconds.
perl -pe 's/Box01\0/Xox01\0/g' "$WORK/resources/arena.3ds" >"$WORK/resources/hall.3ds"
echo "resources/hall.3ds The Hall" >"$WORK/hall.level"
cp "$WORK/resources/arena.3ds" "$WORK/resources/big.3ds"
head -c 150000 /dev/zero >>"$WORK/resources/big.3ds"
echo "resources/big.3ds" >"$WORK/big.level"

cache_files() { find "$XDG_CACHE_HOME/vexbolt" -type f 2>/dev/null | sort; }

# A guest without the arena downloads it, and both play it to one hash.
net_start host --host hall.level --port "$NET_PORT" --name Hosta
e2e_wait_line "$ERR" "^Network: hosting hall.level on port $NET_PORT$"
net_start guest --data "$GUEST_DATA" --join "127.0.0.1:$NET_PORT" --name Gina
e2e_wait_line "$E2E_DIR/host.err" "^Network: Gina is downloading the arena$" 15
e2e_wait_line "$E2E_DIR/guest.err" "^Network: playing the host's arena hall.level from $XDG_CACHE_HOME/vexbolt/arenas/[0-9a-f]{16}/hall.level$" 20
[ "$(cache_files | wc -l)" = 2 ] || e2e_fail "the cache does not hold the level file and the arena: $(cache_files)"
cmp -s "$WORK/resources/hall.3ds" "$(cache_files | grep '/arena.3ds$')" || e2e_fail "the cached arena differs"
net_start_match
net_expect_one_hash 240 "on the downloaded arena"
# A second join finds the arena in the cache.
net_focus guest
e2e_key Return q
net_expect_exit guest 0 20
net_start again --data "$GUEST_DATA" --join "127.0.0.1:$NET_PORT" --name Gina
e2e_wait_line "$ERR" "^Network: playing the host's arena hall.level from $XDG_CACHE_HOME/" 15
[ "$(net_count host "is downloading the arena")" = 1 ] || e2e_fail "the second join downloaded the arena again"
net_focus again
e2e_key q
net_expect_exit again 0 20
net_focus host
e2e_key Return q
net_expect_exit host 0 20

# relay_guest ROLE PORT COMMAND REASON: a host of big.level on PORT, a guest behind the relay (a
# late link, so that the download takes seconds), and COMMAND to the relay once the download goes:
# the guest refuses the arena with a line giving REASON and status 2, and nothing of it stays in
# the cache.
relay_guest() {
  local role=$1 port=$2 command=$3 reason=$4 before line
  net_start "${role}_host" --host big.level --port "$port" --name Hosta
  e2e_wait_line "$ERR" "^Network: hosting big.level on port $port$"
  coproc RELAY { exec "$BUILD_DIR/tests/udp_relay" "$((port + 1))" "$port" 5 0 20 40; }
  net_set "${role}_relay" PID "$RELAY_PID"
  NET_ROLES="$NET_ROLES ${role}_relay"
  read -r -t 10 line <&"${RELAY[0]}" && [ "$line" = "relay ready" ] || e2e_fail "the relay did not start"
  before=$(cache_files)
  net_start "$role" --data "$GUEST_DATA" --join "127.0.0.1:$((port + 1))" --name Gina
  e2e_wait_line "$E2E_DIR/$role.err" "^Network: downloading the host's arena big.level$" 15
  echo "$command" >&"${RELAY[1]}"
  net_expect_exit "$role" 2 15
  [ "$(net_count "$role" "^Network: cannot play the host's arena big.level: ($reason)$")" = 1 ] ||
    e2e_fail "the $role guest does not say why it refused the arena"
  [ "$(cache_files)" = "$before" ] || e2e_fail "the $role download left files: $(cache_files)"
  kill "$RELAY_PID" 2>/dev/null || true
  wait "$RELAY_PID" 2>/dev/null || true
  net_use "${role}_host"
  kill "$GAME_PID"
  wait "$GAME_PID" 2>/dev/null || true
  net_set "${role}_host" PID ""
}
relay_guest corrupted $((NET_PORT + 10)) "corrupt 1" "the downloaded arena failed its checksum"
relay_guest cut $((NET_PORT + 20)) "blackout 8000" "the host was gone before the whole arena came|the host stopped sending its arena"
echo "PASS ($NET_HASH)"
