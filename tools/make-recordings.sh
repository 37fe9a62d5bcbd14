#!/usr/bin/env bash
# Remakes the two committed match recordings in tests/e2e/recordings/ with the real game in a
# virtual X display, played by xdotool, and writes their hashes beside them. Each recording is one
# run of the game with one match on the sample arena: the menu, the match, the end screen, back to
# the menu, quit.
#   match.vxr  both weapons thrown, at least one robot killed and one pickup collected, then the
#              player dies ("p") and the end screen shows;
#   fight.vxr  a fight of 30 s or more with bombs thrown all along, for timing (tools/bench.sh).
# A try that misses its aim is thrown away and played again. Run it only when a change of the game
# rules has made the committed recordings end differently: remaking them is a deliberate act.
#   tools/make-recordings.sh [BUILD_FOLDER]     (default build; needs vexbolt and run_folder)
#   RECORDINGS=fight tools/make-recordings.sh   only the one named
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:-$ROOT/build}" && pwd)
DEST=$ROOT/tests/e2e/recordings
TRIES=${RECORDING_TRIES:-30}
export ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null}
# The shared end-to-end steps: an X server of its own, window, keys, pointer, screen grabs, in a
# scratch copy of the run folder.
source "$ROOT/tests/e2e/lib.sh" "$BUILD/vexbolt" "$BUILD/run" "$BUILD"

now() { date +%s.%N; }
elapsed_since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }'; }
later_than() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }
kills() { grep -c "^robot damaged from .* to 0$" "$OUT" || true; }
pickups() { grep -c "^Pickup collected$" "$OUT" || true; }
playing() { ! grep -q "^Match hash:" "$OUT"; }

# ---- The player ---------------------------------------------------------------------------------
# Standing still, strafing on the spot or circling, the player lives for five to thirty seconds: a
# robot throws where he is and six of them throw every two seconds. Flying to and fro along a
# straight line he lives for up to a minute: the bombs land where he was. The line is z = -67.5, across
# the hall from the west wall eastward, clear of the platform, the pillars and the crates; it
# passes over the waypoint (-90, -67.5) on every leg. The west wall stops each westward leg square
# on, so the legs do not drift along the line. Pickups drop at waypoints, one frame in a thousand
# while fewer than six lie about; the unseeded generator puts the first, after some 3000 frames,
# most likely on that very waypoint, and the third there too.
# He throws at the start of eastward legs, toward the wall and away from himself, THROWS times at
# most: pipe bombs, and dynamite every DYNAMITE_EVERY-th throw, after which he keeps east of the
# waypoint until its three-second fuse has burnt. Robots die of his bombs and of each other's.
QUARTER_TURN=236   # pointer pixels, 150 to the radian; the player flies 60 units a second
# Seconds of flight north from the start (30, 0) to the line, by try: the flight is timed on the
# wall clock, which the game's clock follows less closely on a busy machine.
LINE_OFFSETS=(1.1 1.0 1.2)
LEG=1.5            # seconds of an eastward leg
WEST_LEG=1.7       # a westward one, a little longer: to the wall

# leg KEY SECONDS: holds KEY for SECONDS or until the match ends.
leg() {
  local start
  e2e_keydown "$1"
  start=$(now)
  while playing && ! later_than "$(elapsed_since "$start")" "$2"; do sleep 0.02; done
  e2e_keyup "$1"
}

# turn PIXELS: turns in steps of less than half a small window, so the pointer stays inside it.
turn() {
  local left=$1 step
  while [ "$left" != 0 ]; do
    step=$left
    [ "$step" -gt 90 ] && step=90
    [ "$step" -lt -90 ] && step=-90
    e2e_move "$step" 0
    left=$((left - step))
  done
}

# onto_line: from the start onto the line, facing west, at the wall.
onto_line() {
  turn "-$QUARTER_TURN"         # from facing east to facing north
  leg w "${LINE_OFFSETS[$((try % ${#LINE_OFFSETS[@]}))]}"
  sleep 0.2
  turn "$QUARTER_TURN"          # facing west, along the line
  leg w 3.4
}

# into_corner: from the start toward the north-west corner, on the heading from the start over the
# waypoint (-90, -67.5). The westward legs, longer than the eastward ones, creep to the west wall,
# which meets them askew: the player slides into the corner, where the robots come at him from one
# side only. He lives longer there, but passes no waypoint.
into_corner() {
  turn -394
  leg w 2.6
}

# to_and_fro SECONDS THROWS DYNAMITE_EVERY DONE: to and fro from the wall until the player dies,
# SECONDS have passed or the command DONE succeeds.
to_and_fro() {
  local seconds=$1 throws=$2 dynamite_every=$3 done=$4 thrown=0 weapon=pipe want
  while playing && ! later_than "$(elapsed_since "$match_start")" "$seconds" && ! "$done"; do
    want=
    if [ "$thrown" -lt "$throws" ]; then
      thrown=$((thrown + 1))
      want=pipe
      [ $((thrown % dynamite_every)) = 0 ] && want=dynamite
      [ "$want" = "$weapon" ] || e2e_click 3
      weapon=$want
      e2e_click 1
    fi
    leg s "$LEG"
    if [ "$want" = dynamite ]; then
      leg w 0.7
      leg s 0.7
    fi
    leg w "$WEST_LEG"
  done
}

# one_match FILE ROUTE SECONDS THROWS DYNAMITE_EVERY DONE [WIDTH HEIGHT]: a run of the game
# recording into FILE with one match: the command ROUTE takes the player to the wall, then he goes
# to and fro as above, in a window of WIDTH x HEIGHT during the match; the
# player dies ("p") if still alive, the window gets its size back, the end screen shows a while,
# Enter goes back to the menu and "q" quits.
one_match() {
  rm -f "$1"
  e2e_start --record "$1" sample.level
  sleep 1
  e2e_key Down Down Return
  match_start=$(now)
  if [ -n "${7:-}" ]; then
    xdotool windowsize "$WID" "$7" "$8"
    sleep 0.5
  fi
  "$2"
  to_and_fro "$3" "$4" "$5" "$6"
  playing && e2e_key p
  while playing; do sleep 0.2; done
  xdotool windowsize "$WID" 800 600
  e2e_wait_end_screen 30
  sleep 2.5
  e2e_key Return
  sleep 1
  e2e_key q
  e2e_wait_exit 30
}

# match.vxr: a pipe bomb and a stick of dynamite, no more (a bomb at the wall costs the player some
# health too); the player dies as soon as the match holds a kill and a pickup. Its window is small
# during the match: it draws about three times as many frames a second (300 beside 110), so the
# pickups come in a third of the time.
kill_and_pickup() { [ "$(kills)" -ge 1 ] && [ "$(pickups)" -ge 1 ]; }
play_match() { one_match "$1" onto_line 60 2 2 kill_and_pickup 200 150; }

# fight.vxr: 40 s to and fro from the corner with a bomb every leg, dynamite every third, in the
# usual window.
play_fight() { one_match "$1" into_corner 40 1000 3 false; }

# summary FILE: the recorded match's summary and hash lines, from a timedemo of the recording.
summary() {
  (cd "$WORK" && "$GAME" --timedemo "$1" 2>/dev/null | grep -E "^(Match|Timedemo)")
}

# make NAME: plays NAME until NAME_ok accepts the summary of a try, then keeps its recording.
make() {
  local name=$1 try file=$WORK/$1.vxr result
  for try in $(seq 1 "$TRIES"); do
    "play_$name" "$file"
    result=$(summary "$file")
    echo "$name, try $try: $(echo "$result" | grep -v "^Match hash" | tr '\n' ' ')"
    if "${name}_ok" "$result"; then
      cp "$file" "$DEST/$name.vxr"
      { grep -v "^$name.vxr " "$DEST/hashes" 2>/dev/null || true
        echo "$name.vxr $(echo "$result" | sed -n 's/^Match hash: //p' | tr '\n' ' ' | sed 's/ $//')"
      } | sort >"$E2E_DIR/hashes" && cp "$E2E_DIR/hashes" "$DEST/hashes"
      return 0
    fi
  done
  echo "no try of $name met its aim in $TRIES tries" >&2
  return 1
}

# field WHAT TEXT: the number before WHAT in the one summary line of TEXT.
field() { echo "$2" | sed -nE "s/^Match summary:.* ([0-9]+) $1.*/\1/p"; }
one_death() { [ "$(echo "$1" | grep -c "^Match summary:.* died after ")" = 1 ] && [ "$(echo "$1" | grep -c "^Match summary:")" = 1 ]; }
match_ok() {
  one_death "$1" && [ "$(field kills "$1")" -ge 1 ] && [ "$(field pickups "$1")" -ge 1 ] &&
    [ "$(field "pipe bombs" "$1")" -ge 1 ] && [ "$(field dynamite "$1")" -ge 1 ]
}
fight_ok() {
  one_death "$1" && later_than "$(echo "$1" | sed -nE 's/^Match summary:.* after ([0-9.]+) s$/\1/p')" 30
}

mkdir -p "$DEST"
for name in ${RECORDINGS:-match fight}; do
  make "$name"
done
ls -l "$DEST"
cat "$DEST/hashes"
