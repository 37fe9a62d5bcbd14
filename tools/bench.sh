#!/usr/bin/env bash
# Prints the game's figures on the sample arena beside their targets: start-up time and match memory
# against two floors (a bare window; the menu floor: audio device, a full-window picture and a lit,
# textured model, nothing of the game), simulation time per frame, the cost of saving and restoring
# the match's state beside a tick's, frames drawn per second, the
# timedemo of the recorded long fight, the 3DS reader's speed beside its peers, the peak memory of a
# match, and peers on loopback (traffic, latency, what the build's fingerprint adds to hosting and
# joining, through a blackout of the link the time to the next tick and to the drop, and each game's
# frame rate while two and while four draw, and while four play versus on the versus arena beside the
# sample's single-player match), three bots' part of a tick and a long match of bots on every
# shipped arena (BOT_SOAK_SECONDS of match time, default 600), two games through the test relay at 50, 100 and 150 ms round trips
# (rollback beside lockstep on the same link: waits, input delay, rollbacks, worst frame, traffic
# each way), an arena of 8 MB downloaded across a 200 ms round trip, and how soon a host is listed by a menu looking for games. Builds what it needs in the build folder
# (VEXBOLT_BUILD_DIR, default build) and starts a virtual X display when there is none.
#   tools/bench.sh            every figure
#   STARTUP_RUNS=9 FPS_SECONDS=10 tools/bench.sh    more runs, longer phases
#   LINK_SECONDS=60 tools/bench.sh links   only the matches across a late, lossy link, longer
#   tools/bench.sh download   only the 8 MB arena's download across a 200 ms round trip
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh

BUILD=${VEXBOLT_BUILD_DIR:-build}
STARTUP_RUNS=${STARTUP_RUNS:-5}
FPS_SECONDS=${FPS_SECONDS:-5}
# The arena made for versus: its match alone, and four games of versus on it.
VERSUS_ARENA=lattice.level
cmake -S . -B "$BUILD" -DVEXBOLT_WERROR=ON >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target vexbolt run_folder arenas vexbolt-arena bench udp_relay >/dev/null
BUILD=$(cd "$BUILD" && pwd)
RUN=$BUILD/run
source tools/xvfb.sh
xvfb_needed
BENCH_TMP=$(mktemp -d /tmp/vexbolt-bench.XXXXXX)
trap '[ -z "$XVFB_PID" ] || kill "$XVFB_PID" 2>/dev/null || true; rm -rf "$BENCH_TMP"' EXIT
export ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null}

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# judge VALUE TARGET below|above: prints whether the figure meets its target.
judge() {
  if awk -v v="$1" -v t="$2" -v d="$3" 'BEGIN { exit !((d == "below" && v < t) || (d == "above" && v >= t)) }'; then
    echo "met"
  else
    echo "MISSED"
  fi
}

# Start-up: until the first frame is shown (the first buffer swap, noted by a probe preloaded into
# the unchanged program), counted from the process start time the kernel reports, so loading the
# program and its libraries counts. Prints "shown-ms cpu-ms".
first_frame_once() {
  local pid stamp=$BENCH_TMP/first-frame start
  rm -f "$stamp"
  cd "$RUN"
  start=$(now_ms)
  VEXBOLT_FIRST_FRAME_FILE=$stamp LD_PRELOAD=$BUILD/bench/libfirst_frame_probe.so "$@" >/dev/null 2>&1 &
  pid=$!
  while [ ! -s "$stamp" ] && [ $(($(now_ms) - start)) -lt 20000 ]; do
    kill -0 $pid 2>/dev/null || break
    sleep 0.01
  done
  kill $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
  cd - >/dev/null
  [ -s "$stamp" ] || { echo "no frame shown within 20 s: $*" >&2; return 1; }
  local wall cpu since
  read -r wall cpu since <"$stamp"
  echo "$since $cpu"
}

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
ratio_of() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

# heap_by_cause NAME PROGRAM...: runs the program under heaptrack in the run folder and prints
# "cause bytes" for the heap blocks live when the heap was at its highest, then "heap bytes".
# A block's cause is the first of these that its allocation's call stack passes through.
heap_by_cause() {
  local name=$1 record=$BENCH_TMP/heap-$1
  shift
  (cd "$RUN" && LIBGL_ALWAYS_SOFTWARE=1 heaptrack -o "$record" "$@" >/dev/null 2>&1) || true
  heaptrack_print -f "$record.zst" --flamegraph-cost-type peak -F "$record.stacks" >/dev/null 2>&1 || return 0
  awk '{
    bytes = $NF
    if ($0 ~ /Texture::Upload/) cause = "textures-gl"
    else if ($0 ~ /Texture::(Load|Read|Check)/) cause = "textures-cpu"
    else if ($0 ~ /SoundBank::|FSOUND_/) cause = "sounds"
    else if ($0 ~ /(^|;)d[A-Z][A-Za-z]+/) cause = "ode"
    else if ($0 ~ /Model::Build|Loader3ds|Level::Load/) cause = "models"
    else if ($0 ~ /Display|glutSwapBuffers/) cause = "drawing"
    else cause = "rest"
    total[cause] += bytes; heap += bytes
  } END { for (c in total) print c, total[c]; print "heap", heap }' "$record.stacks"
}

# memory_by_cause BARE_PEAK_MB GAME_PEAK_MB: the match's peak by cause beside the bare window's.
memory_by_cause() {
  local bare game
  bare=$(heap_by_cause bare "$BUILD/bench/bare_window")
  game=$(heap_by_cause match "$BUILD/bench/frame_rate_bench" sample.level 2)
  echo "peak memory by cause (heap blocks live at the heap's highest point, recorded by heaptrack"
  echo "over a shorter match; outside the heap: resident peak minus that heap):"
  printf '  %-58s %9s %12s %9s\n' cause match "bare window" extra
  awk -v bare="$bare" -v game="$game" -v barePeak="$1" -v gamePeak="$2" 'BEGIN {
    n = split("textures-gl textures-cpu sounds models ode drawing rest", order, " ")
    label["textures-gl"] = "textures, GL side (Texture::Upload)"
    label["textures-cpu"] = "textures, CPU side (Texture::Load)"
    label["sounds"] = "sounds (OpenAL context and buffers, decoded samples)"
    label["models"] = "models and display lists (Model::Build, Level::Load)"
    label["ode"] = "ODE (world, space, bodies, contacts)"
    label["drawing"] = "the renderer while drawing (Mesa, frame by frame)"
    label["rest"] = "the renderer and window set-up, everything else"
    split(bare, lines, "\n"); for (i in lines) { split(lines[i], f, " "); b[f[1]] = f[2] / 1048576 }
    split(game, lines, "\n"); for (i in lines) { split(lines[i], f, " "); g[f[1]] = f[2] / 1048576 }
    for (i = 1; i <= n; ++i) {
      c = order[i]
      printf "  %-58s %6.1f MB %9.1f MB %+6.1f MB\n", label[c], g[c], b[c], g[c] - b[c]
    }
    printf "  %-58s %6.1f MB %9.1f MB %+6.1f MB\n", "heap in all", g["heap"], b["heap"], g["heap"] - b["heap"]
    og = gamePeak - g["heap"]; ob = barePeak - b["heap"]
    printf "  %-58s %6.1f MB %9.1f MB %+6.1f MB\n", "outside the heap (libraries, compiled shaders, stacks)", og, ob, og - ob
  }'
}

# Matches of two across a late, lossy link: the test relay between a host and a guest playing
# LINK_SECONDS of ticks on the sample arena, while each in turn flies, turns and throws.
LINK_SECONDS=${LINK_SECONDS:-20}

# link_window BEFORE: the game window that is not among BEFORE (sorted ids), once it is mapped.
link_window() {
  local wid= _
  for _ in $(seq 1 100); do
    wid=$(comm -13 <(echo "$1") <(xdotool search --onlyvisible --name '^Vexbolt$' 2>/dev/null | sort) | head -n 1)
    [ -n "$wid" ] && break
    sleep 0.1
  done
  echo "$wid"
}

# link_errs TAG: the error streams of the run TAG's host and guest.
link_errs() { echo "$BENCH_TMP/$1-host.err $BENCH_TMP/$1-guest.err"; }

# link_both TAG REGEX: both games of the run TAG have printed a line matching REGEX.
link_both() {
  # shellcheck disable=SC2046
  [ "$(grep -lE -- "$2" $(link_errs "$1") 2>/dev/null | wc -l)" = 2 ]
}

# link_match MIN_MS MAX_MS TAG [GAME ARGUMENTS...]: a host and a guest, both given the arguments,
# through the relay holding each datagram MIN_MS..MAX_MS each way and dropping 2 %, until both
# matches end; the figures are in the games' error streams (link_errs TAG).
link_match() {
  local min=$1 max=$2 tag=$3 port=$((32000 + $$ % 1000 * 2)) pids=() wids=() role n=0 wid deadline
  shift 3
  "$BUILD/tests/udp_relay" $((port + 1)) "$port" 7 2 "$min" "$max" </dev/null >"$BENCH_TMP/$tag-relay.log" 2>&1 &
  local relay=$!
  for role in host guest; do
    local before where=(--host --port "$port")
    [ "$role" = host ] || where=(--join "127.0.0.1:$((port + 1))")
    before=$(xdotool search --onlyvisible --name '^Vexbolt$' 2>/dev/null | sort || true)
    (cd "$RUN" && VEXBOLT_TEST_MATCH_END_TICK=$((LINK_SECONDS * 60)) LIBGL_ALWAYS_SOFTWARE=1 exec "$BUILD/vexbolt" \
      "${where[@]}" "$@" >/dev/null 2>"$BENCH_TMP/$tag-$role.err") &
    pids+=($!)
    wids+=("$(link_window "$before")")
    if [ -z "${wids[-1]}" ]; then
      echo "$tag: the $role game did not start: $(tail -n 2 "$BENCH_TMP/$tag-$role.err")"
      kill "${pids[@]}" "$relay" 2>/dev/null || true
      wait "${pids[@]}" "$relay" 2>/dev/null || true
      return 0
    fi
  done
  for _ in $(seq 1 100); do grep -q ' joined$' "$BENCH_TMP/$tag-host.err" && break; sleep 0.1; done
  xdotool windowmove "${wids[0]}" 0 0 windowmove "${wids[1]}" 480 424
  xdotool windowraise "${wids[0]}" windowfocus "${wids[0]}" key Return
  # Each in turn: forward, a swing of the view both ways and a throw, so that the other side's guess
  # of its input keeps being wrong now and then, as in play.
  deadline=$((SECONDS + 4 * LINK_SECONDS + 20))
  while ! link_both "$tag" '^Network: match of [0-9.]+ s:' && [ "$SECONDS" -lt "$deadline" ]; do
    wid=${wids[$((n++ % 2))]}
    xdotool windowraise "$wid" windowfocus "$wid" keydown w mousemove --window "$wid" 250 200 sleep 0.2 \
      mousemove --window "$wid" 560 380 click 1 sleep 0.2 keyup w 2>/dev/null || true
  done
  # The mode's line follows the match's closing line.
  for _ in $(seq 1 20); do
    link_both "$tag" '^Network: (rollback|lockstep):' && break
    sleep 0.1
  done
  kill "${pids[@]}" "$relay" 2>/dev/null || true
  wait "${pids[@]}" "$relay" 2>/dev/null || true
}

# link_figure TAG ROLE NAME: one figure of a side's closing lines, empty when not printed: seconds
# (the match's length), sent and received (bytes a second), delay and waited (ticks), rollbacks (a
# second), mean and worst (depth, ticks), frame (the worst, ms).
link_figure() {
  local pattern group=1
  case $3 in
    seconds) pattern='^Network: match of ([0-9.]+) s:.*' ;;
    sent) pattern='^Network: match of .* ([0-9.]+) bytes a second sent.*' ;;
    received) pattern='^Network: match of .* ([0-9.]+) received.*' ;;
    delay) pattern='^Network: (rollback|lockstep): input delay ([0-9]+) ticks.*' group=2 ;;
    waited) pattern='^Network: (rollback|lockstep): .* ([0-9]+) ticks waited.*' group=2 ;;
    rollbacks) pattern='^Network: rollback: .* rollbacks \(([0-9.]+) a second\).*' ;;
    mean) pattern='^Network: rollback: .* depth mean ([0-9.]+) worst.*' ;;
    worst) pattern='^Network: rollback: .* depth mean [0-9.]+ worst ([0-9]+),.*' ;;
    frame) pattern='^Network: (rollback|lockstep): .* worst frame ([0-9.]+) ms(, .*)?$' group=2 ;;
  esac
  sed -nE "s/$pattern/\\$group/p" "$BENCH_TMP/$1-$2.err" 2>/dev/null | head -n 1 || true
}

# link_per_minute TAG ROLE: the side's ticks waited a minute of its match, empty when not printed.
link_per_minute() {
  awk -v w="$(link_figure "$1" "$2" waited)" -v s="$(link_figure "$1" "$2" seconds)" \
    'BEGIN { if (w != "" && s > 0) printf "%.1f", w * 60 / s }'
}

# link_compare LABEL ROLLBACK LOCKSTEP [TARGET DIRECTION TARGET_TEXT]: one figure of the rollback
# run beside the lockstep run's, their ratio and, when given, the target.
link_compare() {
  local line="  $1: rollback ${2:-?}, lockstep ${3:-?}, ratio $(ratio_of "${2:-0}" "${3:-0}")"
  if [ -z "${4:-}" ]; then
    echo "$line; not judged"
  elif [ -z "$2" ]; then
    echo "$line; target: $6 -> ?"
  else
    echo "$line; target: $6 -> $(judge "$2" "$4" "$5")"
  fi
}

# link_report RTT MIN MAX: each side's figures of the rollback and the lockstep runs on one link.
link_report() {
  local rtt=$1 rb=rollback$1 ls=lockstep$1 role rate mean worst
  for role in host guest; do
    grep -hE '^Network: (match of [0-9.]+ s|rollback|lockstep):' "$BENCH_TMP/$rb-$role.err" "$BENCH_TMP/$ls-$role.err" \
      2>/dev/null | sed "s/^/$rtt ms, $role: /" || true
    echo "$rtt ms round trip (one way $2-$3 ms, 2 % loss), $role:"
    # No wait is the aim at 150 ms; the shorter links are shown beside it.
    if [ "$rtt" = 150 ]; then
      link_compare "ticks waited a minute" "$(link_per_minute "$rb" "$role")" "$(link_per_minute "$ls" "$role")" \
        0.001 below "none"
    else
      link_compare "ticks waited a minute" "$(link_per_minute "$rb" "$role")" "$(link_per_minute "$ls" "$role")"
    fi
    link_compare "input delay, ticks" "$(link_figure "$rb" "$role" delay)" "$(link_figure "$ls" "$role" delay)" \
      3 below "under lockstep's 3"
    rate=$(link_figure "$rb" "$role" rollbacks)
    mean=$(link_figure "$rb" "$role" mean)
    worst=$(link_figure "$rb" "$role" worst)
    echo "  rollbacks a second: ${rate:-?} (lockstep: none); depth mean ${mean:-?}, worst ${worst:-?}," \
      "ratio $(ratio_of "${worst:-0}" 8) to 8; target: at most 8 -> $(judge "${worst:-999}" 8.0001 below)"
    link_compare "worst frame, ms" "$(link_figure "$rb" "$role" frame)" "$(link_figure "$ls" "$role" frame)" \
      16.7001 below "at most 16.7"
    link_compare "bytes a second sent" "$(link_figure "$rb" "$role" sent)" "$(link_figure "$ls" "$role" sent)" \
      8192.01 below "at most 8 kB/s"
  done
}

# link_traffic RTT...: rollback's bytes a second each way on each link, beside the 8 kB/s target.
link_traffic() {
  local rtt role other sent
  echo "rollback's traffic each way (ENet's count of the bytes sent, its headers included) beside 8 kB/s:"
  for rtt in "$@"; do
    for role in host guest; do
      other=guest
      [ "$role" = host ] || other=host
      sent=$(link_figure "rollback$rtt" "$role" sent)
      echo "  $rtt ms round trip, $role to $other: ${sent:-?} bytes a second, ratio $(ratio_of "${sent:-0}" 8192)" \
        "to 8 kB/s; target: at most 8 kB/s -> $(judge "${sent:-99999}" 8192.01 below)"
    done
  done
}

# link_bench: for round trips of 50, 100 and 150 ms (one way MIN..MAX: +-5 ms of jitter) with 2 %
# loss, a rollback match and a lockstep one with 3 ticks of input delay on the same link.
link_bench() {
  local link rtt min max
  for link in "50 20 30" "100 45 55" "150 70 80"; do
    read -r rtt min max <<<"$link"
    link_match "$min" "$max" "rollback$rtt"
    link_match "$min" "$max" "lockstep$rtt" --input-delay 3
    link_report "$rtt" "$min" "$max"
  done
  link_traffic 50 100 150
}

# download_bench RTT DROP: a guest without the arena joins a host of one of 8 MB (the most a
# download may be: the sample arena with bytes after its end, which the reader never looks at)
# through the test relay, holding each datagram half of RTT (+-5 ms) each way and dropping DROP %;
# prints the time from the guest's line that the download began to its line that it plays the
# arena, beside the minute it may take.
download_bench() {
  local rtt=$1 drop=$2 port=$((34000 + $$ % 1000 * 2)) host_run=$BENCH_TMP/download-host start=
  local guest_err=$BENCH_TMP/download-guest.err host_err=$BENCH_TMP/download-host.err pids=() seconds= line
  rm -rf "$host_run" "$BENCH_TMP/download-cache"
  cp -r "$RUN" "$host_run"
  echo "resources/big.3ds" >"$host_run/big.level"
  cp "$host_run/resources/arena.3ds" "$host_run/resources/big.3ds"
  head -c $((8 * 1024 * 1024 - $(stat -c %s "$host_run/big.level") - $(stat -c %s "$host_run/resources/big.3ds"))) \
    /dev/zero >>"$host_run/resources/big.3ds"
  "$BUILD/tests/udp_relay" $((port + 1)) "$port" 7 "$drop" $((rtt / 2 - 5)) $((rtt / 2 + 5)) </dev/null \
    >"$BENCH_TMP/download-relay.log" 2>&1 &
  pids+=($!)
  (cd "$host_run" && LIBGL_ALWAYS_SOFTWARE=1 exec "$BUILD/vexbolt" --host big.level --port "$port" \
    >/dev/null 2>"$host_err") &
  pids+=($!)
  for _ in $(seq 1 100); do grep -q "^Network: hosting big.level on port $port$" "$host_err" && break; sleep 0.1; done
  (cd "$RUN" && XDG_CACHE_HOME=$BENCH_TMP/download-cache LIBGL_ALWAYS_SOFTWARE=1 exec "$BUILD/vexbolt" \
    --join "127.0.0.1:$((port + 1))" >/dev/null 2>"$guest_err") &
  pids+=($!)
  for _ in $(seq 1 1500); do
    if [ -z "$start" ] && grep -q "^Network: downloading the host's arena big.level$" "$guest_err"; then
      start=$(now_ms)
    fi
    if [ -n "$start" ] && grep -q "^Network: playing the host's arena big.level from " "$guest_err"; then
      seconds=$(awk -v ms=$(($(now_ms) - start)) 'BEGIN { printf "%.1f", ms / 1000 }')
      break
    fi
    grep -q "^Network: cannot play the host's arena" "$guest_err" && break
    sleep 0.1
  done
  kill "${pids[@]}" 2>/dev/null || true
  wait "${pids[@]}" 2>/dev/null || true
  line="8 MB arena downloaded at a $rtt ms round trip (one way $((rtt / 2 - 5))-$((rtt / 2 + 5)) ms, $drop % loss):"
  if [ -z "$seconds" ]; then
    echo "$line not done: $(grep '^Network:' "$guest_err" | tail -n 1)"
    echo "  target: at most 60 s -> MISSED"
    return 0
  fi
  echo "$line ${seconds} s, $(awk -v s="$seconds" 'BEGIN { printf "%.0f", 8 * 1024 / s }') kB a second," \
    "ratio $(ratio_of "$seconds" 60) to 60 s; target: at most 60 s -> $(judge "$seconds" 60.0001 below)"
}

if [ "${1:-}" = links ]; then
  link_bench
  exit 0
fi
# download_runs: the largest download over a long link, clean and with 2 % loss.
download_runs() {
  download_bench 200 0
  download_bench 200 2
}
if [ "${1:-}" = download ]; then
  download_runs
  exit 0
fi

echo "== Start-up (process start to the first frame shown, $STARTUP_RUNS runs of each, interleaved)"
game_draws=() game_cpus=() bare_draws=() bare_cpus=() menu_draws=() menu_cpus=()
for _ in $(seq 1 "$STARTUP_RUNS"); do
  read -r d c < <(first_frame_once "$BUILD/bench/bare_window")
  bare_draws+=("$d") bare_cpus+=("$c")
  read -r d c < <(first_frame_once "$BUILD/bench/menu_floor")
  menu_draws+=("$d") menu_cpus+=("$c")
  read -r d c < <(first_frame_once "$BUILD/vexbolt" sample.level)
  game_draws+=("$d") game_cpus+=("$c")
done
startup=$(median "${game_draws[@]}")
bare_startup=$(median "${bare_draws[@]}")
menu_startup=$(median "${menu_draws[@]}")
startup_ratio=$(ratio_of "$startup" "$bare_startup")
menu_ratio=$(ratio_of "$startup" "$menu_startup")
echo "bare window: first frame after $bare_startup ms (median; runs: ${bare_draws[*]} ms; CPU $(median "${bare_cpus[@]}") ms)"
echo "menu floor: first frame after $menu_startup ms (median; runs: ${menu_draws[*]} ms; CPU $(median "${menu_cpus[@]}") ms)"
echo "game: first menu frame after $startup ms (median; runs: ${game_draws[*]} ms; CPU $(median "${game_cpus[@]}") ms)"
echo "game / bare window: ${startup_ratio}x; game / menu floor: ${menu_ratio}x"
echo "target: at most 1.4x the bare window -> $(judge "$startup_ratio" 1.4001 below)"
echo "target: at most 1.15x the menu floor -> $(judge "$menu_ratio" 1.1501 below)"
# The runs above find Mesa's on-disk shader cache warm (the software renderer caches what it
# compiles); without it the first frame compiles every shader anew. Shown for the record.
cold_game=() cold_bare=() cold_menu=()
for _ in $(seq 1 "$STARTUP_RUNS"); do
  read -r d _ < <(MESA_SHADER_CACHE_DISABLE=true first_frame_once "$BUILD/bench/bare_window")
  cold_bare+=("$d")
  read -r d _ < <(MESA_SHADER_CACHE_DISABLE=true first_frame_once "$BUILD/bench/menu_floor")
  cold_menu+=("$d")
  read -r d _ < <(MESA_SHADER_CACHE_DISABLE=true first_frame_once "$BUILD/vexbolt" sample.level)
  cold_game+=("$d")
done
echo "without the shader cache: bare window $(median "${cold_bare[@]}") ms, menu floor $(median "${cold_menu[@]}") ms," \
  "game $(median "${cold_game[@]}") ms ($(ratio_of "$(median "${cold_game[@]}")" "$(median "${cold_bare[@]}")")x and" \
  "$(ratio_of "$(median "${cold_game[@]}")" "$(median "${cold_menu[@]}")")x; not judged)"

echo
echo "== Simulation time per frame"
if [ -x "$BUILD/bench/gameplay_bench" ]; then
  sim_out=$("$BUILD/bench/gameplay_bench" 2>/dev/null | grep -E "^(arena|robots)")
  echo "$sim_out"
  per_frame() { sed -nE "/$1/ s/.*: +([0-9.]+) ms per frame.*/\1/p" | head -n 1; }
  sample_ms=$(echo "$sim_out" | per_frame '^robots')
  many_ms=$(echo "$sim_out" | per_frame '^robots +128 ')
  echo "target: under 1 ms with the sample's robots -> $(judge "${sample_ms:-999}" 1 below)"
  echo "target: under 8 ms with 128 robots -> $(judge "${many_ms:-999}" 8 below)"
else
  echo "bench/gameplay is not built here (target gameplay_bench)"
fi

echo
echo "== Bots: three bots' part of a tick on the sample arena and the largest shipped one, beside the tick without them"
if [ -x "$BUILD/bench/bot_bench" ]; then
  # The largest shipped arena: the most collision triangles of the arenas built, the sample's aside.
  largest=$(cd "$RUN" && for level in crossroads.level foundry.level lattice.level pit.level; do
    printf '%s %s\n' "$(stat -c %s "resources/${level%.level}.3ds")" "$level"
  done | sort -n | tail -n 1 | cut -d' ' -f2)
  bots_out=$("$BUILD/bench/bot_bench" --soak "${BOT_SOAK_SECONDS:-600}" sample.level crossroads.level \
    foundry.level lattice.level pit.level 2>&1 | grep -E "^(bots|soak|stuck)") || true
  echo "$bots_out"
  for level in sample.level "$largest"; do
    ms=$(echo "$bots_out" | sed -nE "s/^bots $level .*three bots ([0-9.]+) ms per tick.*/\1/p")
    echo "target: three bots add at most 0.1 ms to a tick on $level -> $(judge "${ms:-999}" 0.1 below)"
  done
  stuck=$(echo "$bots_out" | grep -c "^stuck:" || true)
  echo "target: no bot stuck in ${BOT_SOAK_SECONDS:-600} s of match time on every shipped arena ($stuck stuck) -> $(judge "$stuck" 1 below)"
else
  echo "bench/gameplay is not built here (target bot_bench)"
fi

echo
echo "== Match state: save, restore and one tick on the sample arena with its robots"
if [ -x "$BUILD/bench/match_state_bench" ]; then
  state_out=$("$BUILD/bench/match_state_bench" 2>/dev/null | grep -E "^(bodies|save|restore|tick):")
  echo "$state_out"
  state_ms() { echo "$state_out" | sed -nE "s/^$1: ([0-9.]+) ms.*/\1/p"; }
  save_ms=$(state_ms save)
  restore_ms=$(state_ms restore)
  tick_ms=$(state_ms tick)
  for figure in save restore tick; do
    ms=$(state_ms "$figure")
    echo "$figure ${ms:-?} ms: $(ratio_of "${ms:-0}" "${tick_ms:-0}") of a tick, $(ratio_of "${ms:-0}" 16.7) of the 16.7 ms frame budget"
  done
  # Going back 8 ticks within one frame: a restore and the 8 ticks again (a save each tick aside).
  rollback_ms=$(awk -v r="${restore_ms:-999}" -v t="${tick_ms:-999}" -v s="${save_ms:-999}" 'BEGIN { printf "%.3f", r + 8 * (t + s) }')
  echo "restore + 8 ticks (each saved) $rollback_ms ms vs the 16.7 ms frame budget: ratio $(ratio_of "$rollback_ms" 16.7) -> $(judge "$rollback_ms" 16.7 below)"
else
  echo "bench/app is not built here (target match_state_bench)"
fi

echo
echo "== Frames drawn per second at 800x600 (Mesa software renderer), update time and peak memory"
fps_out=$(cd "$RUN" && LIBGL_ALWAYS_SOFTWARE=1 "$BUILD/bench/frame_rate_bench" sample.level "$FPS_SECONDS" 2>/dev/null |
  grep -E "^(frames per second|frame update|peak resident)")
echo "$fps_out"
floor_peak() { (cd "$RUN" && LIBGL_ALWAYS_SOFTWARE=1 "$BUILD/bench/$1" | awk '/^peak resident memory:/ {print $4}'); }
bare_peak=$(floor_peak bare_window)
menu_peak=$(floor_peak menu_floor)
game_peak=$(echo "$fps_out" | awk '/^peak resident memory:/ {print $4}')
over() { awk -v g="${game_peak:-0}" -v b="${1:-0}" 'BEGIN { printf "%+.1f", g - b }'; }
extra_peak=$(over "$bare_peak")
menu_extra=$(over "$menu_peak")
echo "bare window (300 frames): peak resident memory $bare_peak MB; the game's match: $extra_peak MB"
echo "menu floor (300 frames): peak resident memory $menu_peak MB; the game's match: $menu_extra MB"
echo "target: at most the bare window + 30 MB -> $(judge "$extra_peak" 30.0001 below)"
echo "target: at most the menu floor + 12 MB -> $(judge "$menu_extra" 12.0001 below)"
match_fps=$(echo "$fps_out" | awk '/^frames per second, match:/ {print $5}')
echo "target: at least 60 frames per second in a match -> $(judge "${match_fps:-0}" 60 above)"
# The compiled arenas beside the sample, each timed right after it in the same way.
for level in "$RUN"/*.level; do
  name=$(basename "$level")
  [ "$name" = sample.level ] && continue
  arena_fps=$(cd "$RUN" && LIBGL_ALWAYS_SOFTWARE=1 "$BUILD/bench/frame_rate_bench" "$name" "$FPS_SECONDS" 2>/dev/null |
    awk '/^frames per second, match:/ {print $5}')
  ratio=$(ratio_of "${arena_fps:-0}" "${match_fps:-0}")
  # The versus arena is drawn four times at once on one machine: alone it keeps the sample's pace.
  target=0.8
  [ "$name" = "$VERSUS_ARENA" ] && target=1
  echo "$name: ${arena_fps:-?} frames per second in a match, beside the sample's ${match_fps:-?}, ratio $ratio;" \
    "target: at least $target -> $(judge "$ratio" "$target" above)"
done
# One player against three hard bots in versus on the largest arena, beside the sample's match alone.
bots_fps=$(cd "$RUN" && LIBGL_ALWAYS_SOFTWARE=1 "$BUILD/bench/frame_rate_bench" lattice.level "$FPS_SECONDS" bots 2>/dev/null |
  awk '/^frames per second, match:/ {print $5}')
ratio=$(ratio_of "${bots_fps:-0}" "${match_fps:-0}")
echo "lattice.level against three hard bots: ${bots_fps:-?} frames per second, beside the sample's ${match_fps:-?}" \
  "alone, ratio $ratio; target: at least 0.9 -> $(judge "$ratio" 0.9 above)"
echo "(the game filters without anisotropy on Mesa's software renderers, which sample without bound"
echo " when it is on; the line with the maximum anisotropy everywhere shows what that would cost)"
if command -v heaptrack >/dev/null && command -v heaptrack_print >/dev/null; then
  memory_by_cause "$bare_peak" "$game_peak"
else
  echo "(no breakdown of the peak memory by cause: heaptrack is not installed)"
fi

echo
echo "== Timedemo of the recorded long fight (tests/e2e/recordings/fight.vxr, the same match every run)"
fight=$PWD/tests/e2e/recordings/fight.vxr
timedemo_runs=() worst_runs=()
for _ in 1 2 3; do
  line=$(cd "$RUN" && LIBGL_ALWAYS_SOFTWARE=1 "$BUILD/vexbolt" --timedemo "$fight" 2>/dev/null | grep "^Timedemo:")
  echo "$line"
  timedemo_runs+=("$(echo "$line" | sed -nE 's/.* s, ([0-9.]+) fps,.*/\1/p')")
  worst_runs+=("$(echo "$line" | sed -nE 's/.*worst ([0-9.]+) ms.*/\1/p')")
done
timedemo_fps=$(median "${timedemo_runs[@]}")
echo "timedemo: $timedemo_fps frames per second (median of 3: ${timedemo_runs[*]})"
echo "beside the frame-rate bench's match: $timedemo_fps / ${match_fps:-?} = $(awk -v a="$timedemo_fps" -v b="${match_fps:-0}" \
  'BEGIN { if (b > 0) printf "%.2f", a / b; else print "?" }')"
# The timedemo times playing frames only (not the match's start nor the end screen's first
# drawing). The longest is the match's first, where the software renderer compiles the shaders
# that the arena, the robots and the HUD need.
worst_ms=$(median "${worst_runs[@]}")
echo "longest playing frame: $worst_ms ms (median of 3: ${worst_runs[*]}); the mean frame at $timedemo_fps fps:" \
  "$(awk -v f="$timedemo_fps" 'BEGIN { if (f > 0) printf "%.1f", 1000 / f; else print "?" }') ms"
echo "target: no playing frame of the recorded match over 50 ms -> $(judge "${worst_ms:-999}" 50.0001 below)"

echo
echo "== 3DS reader beside its peers (each file loaded once per fresh process, median of 9, readers interleaved)"
model_out=$("$BUILD/bench/model_bench")
echo "$model_out"
# ratio KIND PEER N: the N-th arena's "KIND PEER / ours" figure.
ratio() { echo "$model_out" | awk -v key="$1 $2 / ours:" -v n="$3" 'index($0, key) { if (++seen == n) print $NF }'; }
for n in 1 2; do
  arena=$(echo "$model_out" | grep '^arena' | sed -n "${n}p")
  if [ -n "$(ratio fresh lib3ds-normals $n)" ]; then
    echo "target ($arena): at least 3x faster than lib3ds with normals -> $(judge "$(ratio fresh lib3ds-normals $n)" 3 above)"
  fi
  if [ -n "$(ratio fresh assimp $n)" ]; then
    echo "target ($arena): at least 6x faster than Assimp -> $(judge "$(ratio fresh assimp $n)" 6 above)"
  fi
done

echo
echo "== Arena compiler (vexbolt-arena, whole process, median of 5)"
# A 64 x 64 plan (the largest side a plan within the view's reach can have at 5 units a cell),
# beside the smallest shipped arena compiled in the same way.
python3 - "$BENCH_TMP/big.arena" <<'PY'
import sys
rows = [list("#" * 64)] + [list("#" + "." * 62 + "#") for _ in range(62)] + [list("#" * 64)]
for y in range(5, 60, 6):
    for x in range(5, 60, 7):
        rows[y][x] = "1"
for y, x, c in [(32, 32, "s"), (10, 10, "w"), (50, 50, "w"), (10, 50, "w"), (50, 10, "w"),
                (20, 20, "A"), (40, 40, "A"), (30, 45, "c")]:
    rows[y][x] = c
header = ["name = Bench", "cell = 5", "height = 48", "floor = concrete.tif", "walls = metal_plate.tif",
          "ceiling = ceiling.tif", "trim = hazard_trim.tif", "light A = 0.7 0.7 0.7", "plan:"]
open(sys.argv[1], "w").write("\n".join(header + ["".join(r) for r in rows]) + "\n")
PY
compile_ms() {
  local runs=() i start
  for i in 1 2 3 4 5; do
    start=$(now_ms)
    "$BUILD/tools/arena/vexbolt-arena" "$1" "$BENCH_TMP/arena-out" >/dev/null
    runs+=($(($(now_ms) - start)))
  done
  median "${runs[@]}"
}
big_ms=$(compile_ms "$BENCH_TMP/big.arena")
small_ms=$(compile_ms tools/arena/arenas/pit.arena)
echo "64 x 64 plan: $big_ms ms; pit.arena (16 x 10): $small_ms ms;" \
  "ratio $(awk -v a="$big_ms" -v b="$small_ms" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "?" }')"
echo "target: a 64 x 64 plan well under a second (250 ms) -> $(judge "$big_ms" 250 below)"

echo
echo "== Four players, then two, on loopback (every peer on this machine); then four in versus"
net_out=$("$BUILD/bench/net_bench" "$FPS_SECONDS")
echo "$net_out"
link=$(echo "$net_out" | sed -nE 's/^4 players: busiest guest link: ([0-9]+) bytes a second.*/\1/p')
at_host=$(echo "$net_out" | sed -nE 's/^4 players: at the host: ([0-9]+) bytes a second sent.*/\1/p')
echo "4 players: busiest guest link $link bytes a second, ratio to 8 kB/s $(ratio_of "$link" 8000); target: at most 8 kB/s per guest -> $(judge "$link" 8000.01 below)"
echo "4 players: the host sends $at_host bytes a second, ratio to 24 kB/s $(ratio_of "$at_host" 24000); target: at most 24 kB/s -> $(judge "$at_host" 24000.01 below)"
tick_ms=$(awk 'BEGIN { printf "%.3f", 1000 / 60 }')
one_way_ticks=$(echo "$net_out" | awk -v t="$tick_ms" '/^round trip:/ { printf "%.2f", $3 / 2 / t }')
for way in "host to guest" "guest to host"; do
  line=$(echo "$net_out" | grep "^$way:")
  bytes=$(echo "$line" | sed -nE 's/.*: ([0-9]+) bytes a second.*/\1/p')
  ticks=$(echo "$line" | sed -nE 's/.*mean [0-9.]+ ms \(([0-9.]+) ticks\).*/\1/p')
  latency_target=$(awk -v o="$one_way_ticks" 'BEGIN { printf "%.2f", 3 + o + 0.01 }')
  echo "$way: $bytes bytes a second, ratio to 8 kB/s $(ratio_of "$bytes" 8000); target: at most 8 kB/s per player -> $(judge "$bytes" 8000.01 below)"
  echo "$way: input to the other's tick $ticks ticks, ratio $(ratio_of "$ticks" "$latency_target") to 3 ticks plus the one-way delay ($one_way_ticks ticks) -> $(judge "$ticks" "$latency_target" below)"
done
# A blackout both ways: from its end to each peer's next tick, and from the link going dark to each
# peer's drop of the other.
for role in host guest; do
  resumed=$(echo "$net_out" | sed -nE "s/^blackout of [0-9]+ ms: first tick after the link is back:.* $role (-?[0-9]+) ms.*/\1/p")
  dropped=$(echo "$net_out" | sed -nE "s/^blackout of [0-9]+ ms: the other dropped after the link went dark:.* $role (-?[0-9]+) ms.*/\1/p")
  [ "${resumed:--1}" -ge 0 ] || resumed=999999
  [ "${dropped:--1}" -ge 0 ] || dropped=999999
  echo "$role: first tick $resumed ms after a 2 s blackout ends, ratio $(ratio_of "$resumed" 250) to 0.25 s; target: at most 0.25 s -> $(judge "$resumed" 250.001 below)"
  echo "$role: drops the other $dropped ms after the link goes dark, ratio $(ratio_of "$dropped" 5500) to 5.5 s; target: at most 5.5 s -> $(judge "$dropped" 5500.001 below)"
done
# peers_match PLAYERS [HOST ARGUMENTS...]: PLAYERS game processes in one match on this machine, all
# idle, until the host quits; the host gets the arguments (an arena, the mode). Game N's error
# stream, with its match's closing line, is $BENCH_TMP/peerN.err. The windows (800 x 600) overlap in
# a grid, each partly in view: a window wholly hidden is not drawn.
peers_match() {
  local players=$1 port=$((30000 + $$ % 2000 + $1)) pids=() wids=() n wid
  local corners=("0 0" "480 0" "0 424" "480 424")
  shift
  (cd "$RUN" && LIBGL_ALWAYS_SOFTWARE=1 exec "$BUILD/vexbolt" --host --port "$port" --max-players "$players" "$@" \
    >/dev/null 2>"$BENCH_TMP/peer1.err") &
  pids+=($!)
  sleep 2
  wids+=("$(xdotool search --onlyvisible --name '^Vexbolt$' | head -n 1)")
  for n in $(seq 2 "$players"); do
    (cd "$RUN" && LIBGL_ALWAYS_SOFTWARE=1 exec "$BUILD/vexbolt" --join "127.0.0.1:$port" \
      >/dev/null 2>"$BENCH_TMP/peer$n.err") &
    pids+=($!)
    for _ in $(seq 1 100); do [ "$(grep -c ' joined' "$BENCH_TMP/peer1.err")" -ge $((n - 1)) ] && break; sleep 0.1; done
    wid=$(xdotool search --onlyvisible --name '^Vexbolt$' | grep -vxF -f <(printf '%s\n' "${wids[@]}") | head -n 1)
    wids+=("$wid")
  done
  for n in $(seq 0 $((players - 1))); do
    # shellcheck disable=SC2086
    xdotool windowmove "${wids[$n]}" ${corners[$n]}
  done
  xdotool windowraise "${wids[0]}" windowfocus "${wids[0]}" key Return
  sleep "$FPS_SECONDS"
  xdotool windowraise "${wids[0]}" windowfocus "${wids[0]}" key Escape
  sleep 1
  xdotool key q
  for _ in $(seq 1 50); do grep -q "frames a second" "$BENCH_TMP/peer$players.err" && break; sleep 0.1; done
  kill "${pids[@]}" 2>/dev/null || true
  wait "${pids[@]}" 2>/dev/null || true
}

# peer_fps N: game N's frames a second in the last match of peers_match.
peer_fps() { sed -nE 's/^Network: match of .* s: ([0-9.]+) frames a second.*/\1/p' "$BENCH_TMP/peer$1.err"; }

# peer_lines LABEL N: game N's closing line of the last match, after LABEL.
peer_lines() { grep "^Network: match of" "$BENCH_TMP/peer$2.err" | sed "s/^/$1: /" || true; }

# peer_role PLAYERS N: how the figures name game N of PLAYERS.
peer_role() { if [ "$2" = 1 ]; then echo "$1 players, host"; else echo "$1 players, game $2"; fi; }

# peers_frame_rates PLAYERS TARGET: each game's frames a second in a co-op match on the sample,
# judged against TARGET.
peers_frame_rates() {
  local players=$1 target=$2 n role fps fingerprint_ms
  peers_match "$players"
  for n in $(seq 1 "$players"); do
    role=$(peer_role "$players" "$n")
    fps=$(peer_fps "$n")
    peer_lines "$role" "$n"
    echo "$role: ${fps:-?} frames a second, ratio $(ratio_of "${fps:-0}" "$target") to $target; target: at least $target -> $(judge "${fps:-0}" "$target" above)"
    [ "$players" = 2 ] || continue
    # What the build's fingerprint (a short scripted match) adds to hosting and joining.
    fingerprint_ms=$(sed -nE 's/^Network: build fingerprint taken in ([0-9.]+) ms$/\1/p' "$BENCH_TMP/peer$n.err")
    echo "$role: the build's fingerprint adds ${fingerprint_ms:-?} ms to starting the session, ratio $(ratio_of "${fingerprint_ms:-0}" 50) to 50;" \
      "target: at most 50 ms -> $(judge "${fingerprint_ms:-999}" 50.0001 below)"
  done
}

# versus_frame_rates SINGLE: each game's frames a second in a four-player versus match with robots
# on the versus arena, beside SINGLE, the sample's single-player match measured above.
versus_frame_rates() {
  local single=$1 n role fps ratio
  peers_match 4 "$VERSUS_ARENA" --versus --robots on
  for n in 1 2 3 4; do
    role="$(peer_role 4 "$n") versus on $VERSUS_ARENA"
    fps=$(peer_fps "$n")
    ratio=$(ratio_of "${fps:-0}" "$single")
    peer_lines "$role" "$n"
    echo "$role: ${fps:-?} frames a second beside ${single:-?} in the sample's single-player match, ratio $ratio;" \
      "target: at least 0.8 -> $(judge "$ratio" 0.8 above)"
  done
}
if command -v xdotool >/dev/null; then
  peers_frame_rates 2 60
  peers_frame_rates 4 30
  versus_frame_rates "$match_fps"
else
  echo "(no frame rates of peers drawing at once: xdotool is not installed)"
fi

echo
echo "== Two games across a late, lossy link (the test relay, 2 % loss): rollback beside lockstep with 3 ticks of input delay"
if command -v xdotool >/dev/null; then
  link_bench
else
  echo "(no matches across the relay: xdotool is not installed)"
fi

echo
echo "== An arena of 8 MB downloaded across the test relay at a 200 ms round trip"
download_runs

echo
echo "== Finding a game on the network (bench/net/discovery_bench, loopback, host started at 8 phases of the menu's query interval)"
disc_out=$("$BUILD/bench/discovery_bench" 8)
echo "$disc_out"
disc_worst=$(echo "$disc_out" | sed -nE 's/^discovery: .* worst ([0-9]+) ms.*/\1/p')
disc_mean=$(echo "$disc_out" | sed -nE 's/^discovery: .* mean ([0-9]+) ms.*/\1/p')
echo "host start to its line in another game's list: worst ${disc_worst:-?} ms (mean ${disc_mean:-?} ms)," \
  "ratio $(ratio_of "${disc_worst:-0}" 1000) to 1 s; target: at most 1 s -> $(judge "${disc_worst:-9999}" 1000.001 below)"
