# Steps of the network tests: several game processes on one display, each in a role (host, guest,
# second, ...). Source it after lib.sh. net_use ROLE points lib.sh's GAME_PID, WID, OUT and ERR at
# that role's game, so lib.sh's steps (e2e_key, e2e_wait_line "$ERR", e2e_wait_end_screen, ...)
# work on it.

NET_ROLES=
# Each test takes a block of NET_PORT_SPAN ports of its own, NET_PORT upwards, below the default
# (29517) and the system's ephemeral ports; tests run side by side, and their ports must not meet.
# The block is held by a lock on its file (flock), which the system lets go when the test and the
# games that inherit it have ended, however they end.
NET_PORT_SPAN=64
NET_PORT_BLOCKS=148
net_claim_ports() {
  local block=$(($$ % NET_PORT_BLOCKS)) i
  for i in $(seq 1 "$NET_PORT_BLOCKS"); do
    if { exec {NET_PORT_FD}>>"/tmp/vexbolt-ports-$block.lock"; } 2>/dev/null; then
      if flock -n "$NET_PORT_FD"; then
        NET_PORT=$((20000 + block * NET_PORT_SPAN))
        return 0
      fi
      exec {NET_PORT_FD}>&-
    fi
    block=$(((block + 1) % NET_PORT_BLOCKS))
  done
  e2e_fail "no block of ports is free (/tmp/vexbolt-ports-*.lock)"
}
net_claim_ports
# The discovery port too: a host of another test would answer this one's menus.
export VEXBOLT_TEST_DISCOVERY_PORT=$((NET_PORT + NET_PORT_SPAN - 1))
# The roles that play the match net_expect_one_hash judges.
NET_MATCH_ROLES="host guest"
# Set, each window started is made this small (WIDTHxHEIGHT): four games drawing at once on one
# machine stay light.
NET_WINDOW_SIZE=

net_cleanup() {
  local role pid
  for role in $NET_ROLES; do
    pid=$(net_var "$role" PID)
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
      kill "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
    fi
  done
  GAME_PID=
  e2e_cleanup
}
trap net_cleanup EXIT

net_var() { eval "echo \${NET_${1}_${2}:-}"; }
net_set() { eval "NET_${1}_${2}=\$3"; }

# net_launch ROLE [ARGS...]: starts a game in $WORK without waiting for its window; its output goes
# to $E2E_DIR/ROLE.out and ROLE.err.
net_launch() {
  local role=$1
  shift
  # NET_GAME_ARGS: options every game of the test takes first (say, lockstep's --input-delay 3).
  # NET_EXEC_PREFIX: a command the game runs under (say, ip netns exec NS).
  (cd "$WORK" && exec ${NET_EXEC_PREFIX:-} "$GAME" ${NET_GAME_ARGS:-} "$@" >"$E2E_DIR/$role.out" 2>"$E2E_DIR/$role.err") &
  net_set "$role" PID $!
  net_set "$role" WID ""
  NET_ROLES="$NET_ROLES $role"
  net_use "$role"
}

# net_use ROLE: the role's game becomes lib.sh's current one.
net_use() {
  GAME_PID=$(net_var "$1" PID)
  WID=$(net_var "$1" WID)
  OUT=$E2E_DIR/$1.out
  ERR=$E2E_DIR/$1.err
}

net_windows() { xdotool search --onlyvisible --name '^Vexbolt$' 2>/dev/null | sort || true; }

# net_start ROLE [ARGS...]: starts a game and waits until its window is mapped: the window that was
# not there before (the toolkit does not name a window's process).
net_start() {
  local role=$1 i wid= before
  before=$(net_windows)
  net_launch "$@"
  for i in $(seq 1 200); do
    wid=$(comm -13 <(echo "$before") <(net_windows) | head -n 1)
    [ -n "$wid" ] && break
    kill -0 "$GAME_PID" 2>/dev/null || e2e_fail "the $role game ended before its window appeared"
    sleep 0.1
  done
  [ -n "$wid" ] || e2e_fail "no window of the $role game appeared"
  [ -z "$NET_WINDOW_SIZE" ] || xdotool windowsize "$wid" "${NET_WINDOW_SIZE%x*}" "${NET_WINDOW_SIZE#*x}"
  net_set "$role" WID "$wid"
  net_focus "$role"
}

# net_focus ROLE: the role's game becomes current and its window comes to the top (the windows
# overlap, and a window's picture is grabbed from the screen) and gets the keyboard.
net_focus() {
  net_use "$1"
  xdotool windowraise "$WID"
  timeout 5 xdotool windowfocus --sync "$WID" 2>/dev/null || xdotool windowfocus "$WID"
  sleep 0.3
}

# net_expect_exit ROLE STATUS SECONDS: the role's game ends within SECONDS with STATUS.
net_expect_exit() {
  net_use "$1"
  e2e_wait_exit "$3"
  net_set "$1" PID ""
  [ "$EXIT_STATUS" = "$2" ] || e2e_fail "the $1 game ended with status $EXIT_STATUS, not $2"
}

# net_count ROLE REGEX: how many lines of the role's error stream match.
net_count() { grep -Ec -- "$2" "$E2E_DIR/$1.err" || true; }

# net_host [ARGS...]: starts the host Hosta on NET_PORT with ARGS and waits until it hosts.
net_host() {
  net_start host --host --port "$NET_PORT" --name Hosta "$@"
  e2e_wait_line "$ERR" "^Network: hosting sample.level on port $NET_PORT$"
}

# net_match_of_two [ARGS...]: the host, with ARGS, and the guest Gina joined to it play a match.
net_match_of_two() {
  net_host "$@"
  net_start guest --join "127.0.0.1:$NET_PORT" --name Gina
  net_start_match
}

# net_start_match: once the guest Gina has been started against the host Hosta, waits for the join,
# presses Enter on the host and waits until both say the match started.
net_start_match() {
  local role
  e2e_wait_line "$E2E_DIR/host.err" "^Network: Gina joined$" 15
  net_focus host
  e2e_key Return
  for role in host guest; do
    e2e_wait_line "$E2E_DIR/$role.err" "^Network: match of Hosta and Gina started$" 15
  done
}

# The lines a drop or a desync leaves on a side's error stream.
NET_FAULT_LINES="dropped out|desync|kept the match waiting"

# net_expect_one_hash SECONDS WHAT: every role of NET_MATCH_ROLES ends its match within SECONDS with
# the host's hash (put in NET_HASH), none reporting a drop or a desync; WHAT names the run in the
# failure lines.
net_expect_one_hash() {
  local role host_hash hash
  for role in $NET_MATCH_ROLES; do
    e2e_wait_line "$E2E_DIR/$role.out" "^Match hash:" "$1"
  done
  host_hash=$(grep -m1 '^Match hash:' "$E2E_DIR/host.out")
  for role in $NET_MATCH_ROLES; do
    hash=$(grep -m1 '^Match hash:' "$E2E_DIR/$role.out")
    [ "$hash" = "$host_hash" ] || e2e_fail "the hashes differ $2: host '$host_hash', $role '$hash'"
    [ "$(net_count "$role" "$NET_FAULT_LINES")" = 0 ] || e2e_fail "the $role dropped a player or saw a desync $2"
  done
  NET_HASH=$host_hash
}

# How each recording is played by net_expect_replay: play (--play, at its pace), timedemo, and
# synctest-K (--synctest with K ticks played again after each).
NET_REPLAY_MODES="timedemo synctest-8"

# net_replay_args MODE FILE: the game's arguments that play FILE in MODE.
net_replay_args() {
  case $1 in
    play) echo "--play $2" ;;
    timedemo) echo "--timedemo $2" ;;
    synctest-*) echo "--synctest $2 --synctest-frames ${1#synctest-}" ;;
  esac
}

# net_expect_replay "ROLE..." [ARGS...]: each role's recording, $E2E_DIR/ROLE.vxr, played in each
# of NET_REPLAY_MODES with ARGS from NET_REPLAY_DIR (the run folder unless set), all side by side,
# ends with the hash in NET_HASH (and a sync test with its summary); each one's output is
# $E2E_DIR/ROLE-MODE.out. Each tick is drawn: on a busy machine it takes a while.
net_expect_replay() {
  local roles=$1 role mode out pids=() runs=()
  shift
  for role in $roles; do
    for mode in $NET_REPLAY_MODES; do
      out=$E2E_DIR/$role-$mode.out
      # Word splitting of the mode's arguments is wanted: E2E_DIR holds no blanks (mktemp).
      # shellcheck disable=SC2046
      (cd "${NET_REPLAY_DIR:-$WORK}" && exec timeout 240 "$GAME" "$@" $(net_replay_args "$mode" "$E2E_DIR/$role.vxr") \
        >"$out" 2>&1) &
      pids+=($!)
      runs+=("$role $mode")
    done
  done
  local i status
  for i in "${!pids[@]}"; do
    read -r role mode <<<"${runs[i]}"
    out=$E2E_DIR/$role-$mode.out
    status=0
    wait "${pids[i]}" || status=$?
    [ "$status" = 0 ] || e2e_fail "the $role's recording ends $mode with status $status: $(tail -n 12 "$out")"
    grep -qxF "$NET_HASH" "$out" ||
      e2e_fail "the $role's recording ends $mode with another hash than '$NET_HASH': $(grep '^Match hash:' "$out" || true)"
    case $mode in
      synctest-*) grep -q "^sync test: .* every frame the same$" "$out" ||
        e2e_fail "the $role's recording's sync test ($mode) printed no summary" ;;
    esac
  done
}

# net_quit ROLE...: each role's game, its match over, goes back (Enter) and quits (q) with status 0.
net_quit() {
  local role
  for role in "$@"; do
    net_focus "$role"
    e2e_key Return q
    net_expect_exit "$role" 0 20
  done
}

# net_end_and_replay SECONDS WHAT: the roles of NET_MATCH_ROLES end their match within SECONDS with
# one hash and show their end screens; each then quits and its recording replays to that hash.
# WHAT names the run in the failure lines.
net_end_and_replay() {
  local role
  net_expect_one_hash "$1" "$2"
  for role in $NET_MATCH_ROLES; do
    net_focus "$role"
    e2e_wait_end_screen 30
  done
  # shellcheck disable=SC2086
  net_quit $NET_MATCH_ROLES
  net_expect_replay "$NET_MATCH_ROLES"
}

# type_text TEXT: types into the focused game, key by key.
type_text() {
  xdotool type --delay 80 "$1"
  sleep 0.3
}

# pixels_of COLOUR [WxH+X+Y]: how many pixels of the window, or of that area of it, are of that
# colour ("rgb(R,G,B)", to a few levels).
pixels_of() {
  e2e_screen "$E2E_DIR/now.png"
  /usr/bin/convert "$E2E_DIR/now.png" ${2:+-crop "$2" +repage} -fuzz 4% -fill black +opaque "$1" \
    -fill white -opaque "$1" -format '%[fx:int(mean*w*h)]' info:
}
WARNING='rgb(255,115,102)'  # the colour of a screen's reason line
has_warning() { [ "$(pixels_of "$WARNING")" -gt 100 ]; }

# menu_join ADDRESS: from the main menu of the focused game, Play together's Join by address
# (Up from Host a game is the name whatever the list of games holds, Up again Join by address)
# joins ADDRESS.
menu_join() {
  e2e_key Down Return Up Up Return
  type_text "$1"
  e2e_key Return
}

# net_relay PORT SEED [RELAY ARGS...]: the test relay from PORT to the host's NET_PORT, with SEED and
# the relay's own arguments (loss, delays, copies); its log is $E2E_DIR/relay.log, and a line
# written to descriptor 3 is its command.
net_relay() {
  local port=$1
  shift
  mkfifo "$E2E_DIR/relay.ctl"
  "$BUILD_DIR/tests/udp_relay" "$port" "$NET_PORT" "$@" <"$E2E_DIR/relay.ctl" >"$E2E_DIR/relay.log" 2>&1 &
  net_set relay PID $!
  NET_ROLES="$NET_ROLES relay"
  exec 3>"$E2E_DIR/relay.ctl"
  e2e_wait_line "$E2E_DIR/relay.log" "relay ready" 10
}

# The four players of the four-player tests, host first.
NET_FOUR_NAMES=(Hosta Gina Gus Gwen)

# net_host_four [ARGS...]: four players in small windows, a test hook at four seconds of ticks on
# every machine alike (it ends a co-op match; in versus it downs everyone, back 3 s later); starts
# the host on NET_PORT with ARGS.
net_host_four() {
  export VEXBOLT_TEST_MATCH_END_TICK=240
  NET_WINDOW_SIZE=320x240
  NET_MATCH_ROLES="host guest1 guest2 guest3"
  net_host "$@"
}

# net_four_started: the four games say that the match started.
net_four_started() {
  local role
  for role in host guest1 guest2 guest3; do
    e2e_wait_line "$E2E_DIR/$role.err" "^Network: match of Hosta, Gina, Gus and Gwen started$" 15
  done
}
