#!/usr/bin/env bash
# The player's look settings in the running game: with --invert-mouse moving the pointer up looks
# the way moving it down does without, mouse-sensitivity = 2 from the settings file turns the view
# as far with half the movement, and --fullscreen fills the screen.
source "$(dirname "$0")/lib.sh"

# No robots and no pickups: the view changes only with the look.
e2e_calm_level
export XDG_CONFIG_HOME=$E2E_DIR/config
# look NAME PIXELS... [-- ARGS...]: starts a match, lets the player settle on his hover height, then
# for each pointer movement (pixels up) takes the window picture NAME-1.png, NAME-2.png, ...
look() {
  local name=$1 moves=() n=0 move
  shift
  while [ $# -gt 0 ] && [ "$1" != -- ]; do moves+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  e2e_start calm.level "$@"
  e2e_key Return
  sleep 3
  for move in "${moves[@]}"; do
    n=$((n + 1))
    e2e_move 0 "$((-move))"
    sleep 1
    e2e_screen "$E2E_DIR/$name-$n.png"
  done
  e2e_key q q
  e2e_wait_exit 30
  [ "$EXIT_STATUS" = 0 ] || e2e_fail "the game ended with $EXIT_STATUS"
}
# rmse A B: the normalised root-mean-square difference of two pictures (0 same .. 1).
rmse() {
  local out
  out=$(compare -metric RMSE "$E2E_DIR/$1.png" "$E2E_DIR/$2.png" null: 2>&1 || true)
  [[ "$out" =~ \(([0-9.e+-]+)\)$ ]] || e2e_fail "cannot compare $1 with $2: $out"
  echo "${BASH_REMATCH[1]}"
}
differ() { local d; d=$(rmse "$1" "$2") && awk -v d="$d" 'BEGIN { exit !(d > 0.06) }'; }
# looks_like A B C: A is far closer to B than to C (a player still settling on his hover height
# moves the view a little between runs; the look's direction moves it a lot).
looks_like() {
  local near far
  near=$(rmse "$1" "$2") && far=$(rmse "$1" "$3") && awk -v n="$near" -v f="$far" 'BEGIN { exit !(n * 2 < f) }'
}

# Up 60 pixels (0.4 radians), then down 120 (to -0.4).
look plain 60 -120
differ plain-1 plain-2 || e2e_fail "looking up and down look alike ($(rmse plain-1 plain-2))"

look inverted 60 -- --invert-mouse
looks_like inverted-1 plain-2 plain-1 ||
  e2e_fail "--invert-mouse: up does not look down (off by $(rmse inverted-1 plain-2) from down, $(rmse inverted-1 plain-1) from up)"

mkdir -p "$XDG_CONFIG_HOME/vexbolt"
echo "mouse-sensitivity = 2  # twice as fast" >"$XDG_CONFIG_HOME/vexbolt/settings.conf"
look faster 30
grep -q "settings file" "$ERR" && e2e_fail "the settings file was refused: $(grep "settings file" "$ERR")"
looks_like faster-1 plain-1 plain-2 ||
  e2e_fail "sensitivity 2: 30 pixels do not look as far up as 60 (off by $(rmse faster-1 plain-1))"

# --fullscreen: the window takes the whole screen once it exists.
e2e_start calm.level --fullscreen
screen=$(xdpyinfo | awk '/dimensions:/ {print $2}')
for i in $(seq 1 100); do
  eval "$(xdotool getwindowgeometry --shell "$WID")"
  [ "${WIDTH}x$HEIGHT" = "$screen" ] && break
  [ "$i" = 100 ] && e2e_fail "--fullscreen: the window is ${WIDTH}x$HEIGHT on a $screen screen"
  sleep 0.2
done
e2e_key q
e2e_wait_exit 30
[ "$EXIT_STATUS" = 0 ] || e2e_fail "the full-screen game ended with $EXIT_STATUS"
echo "PASS"
