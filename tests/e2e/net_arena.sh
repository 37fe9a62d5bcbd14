#!/bin/bash
# The guests play the host's arena without having it. The host plays hall.level, an arena of its
# own (the sample arena with one crate fewer: another checksum, another match, and another build
# fingerprint than the guest's own arena would give). Two guests started in a folder without it,
# naming no level, each download it into its own cache, a third finds it in its own folder, and the four play a match to one hash; a later guest finds it in the cache and downloads
# nothing. Through the test relay, a download corrupted on the way is refused with a line and leaves
# a guest of the menu on its Play together screen with the reason; one cut off by a blackout, while
# the host's Enter waits for it by name, ends a guest of the command line with status 2. Neither
# leaves anything in the cache. A guest's recording of the match replays on the downloaded arena.
# A download ended by SIGTERM or left with Escape leaves nothing either; one ended by SIGKILL
# leaves its temporary file until the next game opens the cache, even once a second guest sharing
# the cache has the arena.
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
head -c 1500000 /dev/zero >>"$WORK/resources/big.3ds"
echo "resources/big.3ds" >"$WORK/big.level"

cache_files() { find "$XDG_CACHE_HOME/vexbolt" -type f 2>/dev/null | sort; }

# Two guests without the arena download it at once, a third has it: all four play it to one hash.
export VEXBOLT_TEST_MATCH_END_TICK=240
NET_WINDOW_SIZE=320x240
net_start host --host hall.level --port "$NET_PORT" --name Hosta
e2e_wait_line "$ERR" "^Network: hosting hall.level on port $NET_PORT$"
net_start guest --data "$GUEST_DATA" --join "127.0.0.1:$NET_PORT" --name Gina --record "$E2E_DIR/guest.vxr"
XDG_CACHE_HOME=$E2E_DIR/cache2 net_start guest2 --data "$GUEST_DATA" --join "127.0.0.1:$NET_PORT" --name Gus
net_start guest3 --join "127.0.0.1:$NET_PORT" --name Gwen
for name in Gina Gus; do
  e2e_wait_line "$E2E_DIR/host.err" "^Network: $name is downloading the arena$" 15
done
e2e_wait_line "$E2E_DIR/guest.err" "^Network: playing the host's arena hall.level from $XDG_CACHE_HOME/vexbolt/arenas/[0-9a-f]{16}/hall.level$" 20
e2e_wait_line "$E2E_DIR/guest2.err" "^Network: playing the host's arena hall.level from $E2E_DIR/cache2/vexbolt/arenas/[0-9a-f]{16}/hall.level$" 20
e2e_wait_line "$E2E_DIR/guest3.err" "^Network: playing the host's arena hall.level from .*hall.level$" 15
for name in Gina Gus Gwen; do
  e2e_wait_line "$E2E_DIR/host.err" "^Network: $name joined$" 15
done
[ "$(net_count host "Gwen is downloading")" = 0 ] || e2e_fail "the guest that has the arena downloaded it"
for cache in "$XDG_CACHE_HOME" "$E2E_DIR/cache2"; do
  [ "$(XDG_CACHE_HOME=$cache cache_files | wc -l)" = 2 ] ||
    e2e_fail "the cache $cache does not hold the level file and the arena alone: $(XDG_CACHE_HOME=$cache cache_files)"
  cmp -s "$WORK/resources/hall.3ds" "$(XDG_CACHE_HOME=$cache cache_files | grep '/arena.3ds$')" ||
    e2e_fail "the arena cached in $cache differs"
done
net_focus host
e2e_key Return
for role in host guest guest2 guest3; do
  e2e_wait_line "$E2E_DIR/$role.err" "^Network: match of Hosta, Gina, Gus and Gwen started$" 15
done
NET_MATCH_ROLES="host guest guest2 guest3"
net_expect_one_hash 60 "on the downloaded arena"
# Every match hash is printed as its end screen comes (too small a window here to be seen): Enter
# takes each back to the lobby, where the host takes guests again; a later join finds the arena in
# the cache.
for role in host guest guest2 guest3; do
  net_focus "$role"
  e2e_key Return
done
for role in guest guest2 guest3; do
  net_focus "$role"
  e2e_key q
  net_expect_exit "$role" 0 20
done
# Gina's recording names the host's arena, which a replay away from the host's folder finds in the
# cache: it replays to the match's hash.
NET_REPLAY_DIR=$E2E_DIR/elsewhere
mkdir "$NET_REPLAY_DIR"
net_expect_replay guest --data "$GUEST_DATA"
NET_WINDOW_SIZE=
net_start again --data "$GUEST_DATA" --join "127.0.0.1:$NET_PORT" --name Gina
e2e_wait_line "$ERR" "^Network: playing the host's arena hall.level from $XDG_CACHE_HOME/" 15
[ "$(net_count host "is downloading the arena")" = 2 ] || e2e_fail "the later join downloaded the arena again"
net_focus again
e2e_key q
net_expect_exit again 0 20
net_focus host
e2e_key q
net_expect_exit host 0 20

# stop_roles ROLE...: each role's process is ended.
stop_roles() {
  local role
  for role in "$@"; do
    net_use "$role"
    kill "$GAME_PID" 2>/dev/null || true
    wait "$GAME_PID" 2>/dev/null || true
    net_set "$role" PID ""
  done
}

# relay_host ROLE PORT: a host of big.level on PORT, role ROLE_host, and the test relay to it from
# PORT + 1 (a late link, so that a download takes seconds), role ROLE_relay, its commands on
# descriptor ${RELAY[1]}.
relay_host() {
  local role=$1 port=$2 line
  net_start "${role}_host" --host big.level --port "$port" --name Hosta
  e2e_wait_line "$ERR" "^Network: hosting big.level on port $port$"
  coproc RELAY { exec "$BUILD_DIR/tests/udp_relay" "$((port + 1))" "$port" 5 0 20 40; }
  net_set "${role}_relay" PID "$RELAY_PID"
  NET_ROLES="$NET_ROLES ${role}_relay"
  read -r -t 10 line <&"${RELAY[0]}" && [ "$line" = "relay ready" ] || e2e_fail "the relay did not start"
}

# relay_guest ROLE PORT COMMAND REASON: a host of big.level on PORT, a guest behind the relay, and
# COMMAND to the relay once the download goes: the guest refuses the arena with a line giving
# REASON, and nothing of it stays in the cache. The guest of role "menu" joins from its menu and
# stays, with the reason on its Play together screen; any other joins from the command line and
# ends with status 2. While a blackout holds the download, the host's Enter starts nothing and
# names the guest it waits for.
relay_guest() {
  local role=$1 port=$2 command=$3 reason=$4 before
  relay_host "$role" "$port"
  before=$(cache_files)
  # A corruption touches only the arena's chunks: asked for before the join, it cannot come too
  # late for a download that a fast link finishes at once.
  [ "${command%% *}" = corrupt ] && echo "$command" >&"${RELAY[1]}"
  if [ "$role" = menu ]; then
    XDG_CONFIG_HOME=$E2E_DIR/menu-config net_start "$role" --data "$GUEST_DATA" --name Gina
    menu_join "127.0.0.1:$((port + 1))"
  else
    net_start "$role" --data "$GUEST_DATA" --join "127.0.0.1:$((port + 1))" --name Gina
  fi
  e2e_wait_line "$E2E_DIR/$role.err" "^Network: downloading the host's arena big.level$" 15
  [ "${command%% *}" = corrupt ] || echo "$command" >&"${RELAY[1]}"
  if [ "${command%% *}" = blackout ]; then
    net_focus "${role}_host"
    e2e_key Return
    e2e_wait_line "$ERR" "^Network: cannot start: the arena still downloads for Gina$" 5
    [ "$(net_count "${role}_host" "match of")" = 0 ] || e2e_fail "the host started before its guest had the arena"
  fi
  if [ "$role" = menu ]; then
    e2e_wait_line "$E2E_DIR/$role.err" "^Network: cannot play the host's arena" 15
    net_focus "$role"
    e2e_expect_running
    e2e_wait_for 10 "the reason on the Play together screen" has_warning
  else
    net_expect_exit "$role" 2 15
  fi
  [ "$(net_count "$role" "^Network: cannot play the host's arena big.level: ($reason)$")" = 1 ] ||
    e2e_fail "the $role guest does not say why it refused the arena"
  [ "$(cache_files)" = "$before" ] || e2e_fail "the $role download left files: $(cache_files)"
  stop_roles "${role}_relay" "$role" "${role}_host"
}
relay_guest menu $((NET_PORT + 10)) "corrupt 1" "the downloaded arena failed its checksum"
relay_guest cut $((NET_PORT + 20)) "blackout 8000" "the host was gone before the whole arena came|the host stopped sending its arena"

part_files() { cache_files | grep -F '.part-' || true; }
has_part_file() { [ -n "$(part_files)" ]; }
cache_is() { [ "$(cache_files)" = "$1" ]; }

# mid_download ROLE: the role, a guest behind the relay, has a temporary file of its download in
# the cache.
mid_download() {
  e2e_wait_line "$E2E_DIR/$1.err" "^Network: downloading the host's arena big.level$" 15
  e2e_wait_for 10 "a temporary file of the $1 download" has_part_file
}

# A download a signal ends: SIGTERM gives it up (a blackout holds it half-way), and nothing of it
# stays.
relay_host term $((NET_PORT + 30))
before=$(cache_files)
net_start term --data "$GUEST_DATA" --join "127.0.0.1:$((NET_PORT + 31))" --name Gina
mid_download term
echo "blackout 3000" >&"${RELAY[1]}"
kill -TERM "$(net_var term PID)"
net_expect_exit term 143 5
[ "$(cache_files)" = "$before" ] || e2e_fail "the download ended by SIGTERM left files: $(cache_files)"
stop_roles term_relay term_host

# So does leaving the lobby with Escape while the download goes, from a guest of the menu.
relay_host esc $((NET_PORT + 50))
XDG_CONFIG_HOME=$E2E_DIR/menu-config net_start esc --data "$GUEST_DATA" --name Gina
menu_join "127.0.0.1:$((NET_PORT + 51))"
mid_download esc
e2e_key Escape
e2e_wait_for 5 "the download left with Escape gone from the cache" cache_is "$before"
e2e_expect_running
stop_roles esc esc_relay esc_host

# SIGKILL leaves its files, which the next game to open the cache sweeps: two guests share one
# cache, one is killed mid-download (held there by SIGSTOP until then), the other has the arena
# from the host meanwhile, and a third finds it cached, the killed download's file gone.
relay_host kill $((NET_PORT + 40))
net_start killed --data "$GUEST_DATA" --join "127.0.0.1:$((NET_PORT + 41))" --name Gina
mid_download killed
kill -STOP "$(net_var killed PID)"
killed_part=$(part_files)
net_start other --data "$GUEST_DATA" --join "127.0.0.1:$((NET_PORT + 40))" --name Gus
e2e_wait_line "$ERR" "^Network: playing the host's arena big.level from $XDG_CACHE_HOME/" 15
kill -KILL "$(net_var killed PID)"
net_expect_exit killed 137 5
[ "$(part_files)" = "$killed_part" ] || e2e_fail "not the killed download's file alone in the cache: $(part_files)"
net_start later --data "$GUEST_DATA" --join "127.0.0.1:$((NET_PORT + 40))" --name Gwen
e2e_wait_line "$ERR" "^Network: playing the host's arena big.level from $XDG_CACHE_HOME/" 15
[ "$(net_count kill_host "Gwen is downloading")" = 0 ] || e2e_fail "the third guest downloaded the cached arena"
[ -z "$(part_files)" ] || e2e_fail "the killed download's file outlived the next look in the cache: $(part_files)"
stop_roles other later kill_relay kill_host
echo "PASS ($NET_HASH)"
