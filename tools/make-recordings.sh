#!/usr/bin/env bash
# Remakes the two committed match recordings in tests/e2e/recordings/ with the real game in a
# virtual X display, played by xdotool, and writes their hashes beside them:
#   match.vxr  whole matches until one of them kills a robot and one collects a pickup: both weapons
#              thrown in each, the player dies, the end screen, back to the menu; quit at the end.
#              Pickups are rare and the scripted player seldom reaches one before the robots get
#              him: MATCH_PICKUP=0 leaves the pickup out of the aim;
#   fight.vxr  a long fight against the sample's robots, bombs thrown all along, for timing
#              (tools/bench.sh): matches one after the other until 35 s have been played.
# A try that misses its aim is thrown away and played again. Run it only when a change of the game
# rules has made the committed recordings end differently: remaking them is a deliberate act.
#   tools/make-recordings.sh [BUILD_FOLDER]     (default build; needs vexbolt, run_folder, hull_sight)
#   RECORDINGS=fight tools/make-recordings.sh   only the one named
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:-$ROOT/build}" && pwd)
DEST=$ROOT/tests/e2e/recordings
TRIES=${RECORDING_TRIES:-30}
MATCH_PICKUP=${MATCH_PICKUP:-1}
source "$ROOT/tools/xvfb.sh" :97
export ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null}
# The shared end-to-end steps: window, keys, pointer, screen grabs, in a scratch copy of the run folder.
source "$ROOT/tests/e2e/lib.sh" "$BUILD/vexbolt" "$BUILD/run" "$BUILD"
trap 'e2e_cleanup; [ -z "$XVFB_PID" ] || kill "$XVFB_PID" 2>/dev/null || true' EXIT
SIGHT=$BUILD/tests/hull_sight
[ -x "$SIGHT" ] || { echo "build hull_sight first" >&2; exit 1; }

now() { date +%s.%N; }
elapsed_since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }'; }
later_than() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }
kills() { grep -c "^robot damaged from .* to 0$" "$OUT" || true; }
pickups() { grep -c "^Pickup collected$" "$OUT" || true; }
matches_ended() { grep -c "^Match hash:" "$OUT" || true; }
playing() { [ "$(matches_ended)" -lt "$matches" ]; }

# sight KIND: "COUNT X0 Y0 X1 Y1" of robot hulls (hull) or pickup boxes (pickup) in the window's
# picture, grabbed from the X server so that nothing reaches the game.
sight() {
  e2e_screen "$E2E_DIR/sight.png"
  convert "$E2E_DIR/sight.png" "$E2E_DIR/sight.jpg"
  if [ "$1" = pickup ]; then
    "$SIGHT" "$E2E_DIR/sight.jpg" 0,0,799,560 pickup
  else
    "$SIGHT" "$E2E_DIR/sight.jpg" 0,40,799,300
  fi
}

# steer X0 X1: turns toward the middle of the columns X0..X1 (520 pixels to the unit at distance 1,
# 150 pointer pixels to the radian).
steer() {
  local turn
  turn=$(awk -v c="$((($1 + $2) / 2))" 'BEGIN { printf "%d", atan2(c - 400, 519.6) * 150 }')
  [ "$turn" = 0 ] || e2e_move "$turn" 0
}

# open_game FILE: starts the game recording into FILE.
open_game() {
  rm -f "$1"
  matches=0
  e2e_start --record "$1" sample.level
  sleep 1
}

# open_match: a match from the menu (the arrows go round it first). The player hovers low at once:
# the robots see him less there and he lives longer.
open_match() {
  e2e_key Down Down Return
  matches=$((matches + 1))
  match_start=$(now)
  e2e_key z
}

# end_match: the player dies ("p") if still alive, the end screen shows a while, Enter goes back
# to the menu.
end_match() {
  playing && e2e_key p
  while playing; do sleep 0.2; done
  e2e_wait_end_screen 30
  sleep 2.5
  e2e_key Return
  sleep 1
}

quit_game() {
  e2e_key q
  e2e_wait_exit 30
}

# summary FILE: the recorded match's summary line, from a timedemo of the recording.
summary() {
  (cd "$WORK" && "$GAME" --timedemo "$1" 2>/dev/null | grep -E "^(Match|Timedemo)")
}

# ---- match.vxr --------------------------------------------------------------------------------------
# Each match: throw a pipe bomb, switch, throw dynamite a little downward, switch back, then hunt: a
# pickup box in view is flown to, else the nearest robot in view is closed in on and bombed, else
# the view turns. The robots mostly win within seconds, and pickups come rarely (one frame in a
# thousand), so matches follow each other until together they hold a kill and a pickup.
hunt_match() {
  local moving=0 last_throw count x0 y0 x1 y1
  open_match
  while ! later_than "$(elapsed_since "$match_start")" 2.3; do sleep 0.1; done
  e2e_click 1
  e2e_click 3
  sleep 2.1
  e2e_move 0 30
  e2e_click 1
  e2e_move 0 -30
  e2e_click 3
  last_throw=$(now)
  while playing && ! later_than "$(elapsed_since "$match_start")" 60; do
    read -r count x0 y0 x1 y1 < <(sight pickup)
    if [ "$count" -ge 40 ]; then
      [ "$moving" = 1 ] || e2e_keydown w
      moving=1
      steer "$x0" "$x1"
      continue
    fi
    read -r count x0 y0 x1 y1 < <(sight hull)
    if [ "$count" -lt 150 ] || [ $((x1 - x0)) -gt $((3 * (y1 - y0))) ]; then
      [ "$moving" = 0 ] || e2e_keyup w
      moving=0
      e2e_move 75 0
      continue
    fi
    [ "$moving" = 1 ] || e2e_keydown w
    moving=1
    steer "$x0" "$x1"
    if [ $((x1 - x0)) -ge 120 ] && later_than "$(elapsed_since "$last_throw")" 2.2; then
      e2e_click 1
      last_throw=$(now)
    fi
  done
  [ "$moving" = 0 ] || e2e_keyup w
  end_match
}

play_match() {
  open_game "$1"
  while [ "$matches" -lt "${MATCH_ROUNDS:-16}" ]; do
    hunt_match
    [ "$(kills)" -gt 0 ] && { [ "$(pickups)" -gt 0 ] || [ "$MATCH_PICKUP" = 0 ]; } && break
  done
  quit_game
}

# ---- fight.vxr --------------------------------------------------------------------------------------
# Stay near the start, turn a little every half second and throw whenever the cooldown allows,
# switching weapons now and then; a death starts the next match, until 35 s have been played.
play_fight() {
  local i=0 played=0
  open_game "$1"
  while [ "$played" -lt 35 ]; do
    open_match
    while playing && ! later_than "$(elapsed_since "$match_start")" $((36 - played)); do
      e2e_move 40 $(((i % 4 - 1) * 6))
      [ $((i % 5)) = 4 ] && e2e_click 1
      [ $((i % 17)) = 16 ] && e2e_click 3
      i=$((i + 1))
      sleep 0.3
    done
    played=$(awk -v p="$played" -v s="$(elapsed_since "$match_start")" 'BEGIN { printf "%d", p + s }')
    end_match
  done
  quit_game
}

# make NAME PLAYER CHECK: plays until CHECK accepts the summary of a try, then keeps its recording.
make() {
  local name=$1 play=$2 check=$3 try file=$WORK/$1.vxr
  for try in $(seq 1 "$TRIES"); do
    "$play" "$file"
    local result
    result=$(summary "$file")
    echo "$name, try $try: $(echo "$result" | grep -v "^Match hash" | tr '\n' ' ')"
    if "$check" "$result"; then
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

# total FIELD TEXT: the sum over the summary lines of the number before FIELD.
total() { echo "$2" | sed -nE "s/^Match summary:.* ([0-9]+) $1.*/\1/p" | awk '{ t += $1 } END { print t + 0 }'; }
match_ok() {
  [ "$(total kills "$1")" -ge 1 ] && { [ "$(total pickups "$1")" -ge 1 ] || [ "$MATCH_PICKUP" = 0 ]; } && [ "$(total "pipe bombs" "$1")" -ge 1 ] &&
    [ "$(total dynamite "$1")" -ge 1 ] && ! echo "$1" | grep "^Match summary:" | grep -qv " died after "
}
fight_ok() {
  later_than "$(echo "$1" | sed -nE 's/^Match summary:.* after ([0-9.]+) s$/\1/p' | awk '{ t += $1 } END { print t + 0 }')" 30
}

mkdir -p "$DEST"
# RECORDINGS="fight" remakes only that one.
for name in ${RECORDINGS:-match fight}; do
  make "$name" "play_$name" "${name}_ok"
done
ls -l "$DEST"
cat "$DEST/hashes"
