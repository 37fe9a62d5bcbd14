#!/usr/bin/env bash
# A whole match as a player plays it on the sample arena: look around, throw both weapons, switch
# weapons with the right button and the keys 1 and 2, close in on a robot and try to kill it, die,
# read the end screen, go back to the menu, start a clean second match (a second try at a kill if
# the first match had none) and quit. A kill is likely but not certain: when neither match has one,
# the script says so and checks that both end screens show the same count.
# Every wait polls, so a slow, loaded machine only makes the test take longer.
source "$(dirname "$0")/lib.sh"

SIGHT=$BUILD_DIR/tests/hull_sight
[ -x "$SIGHT" ] || e2e_skip "hull_sight is not built"
SHOTS=$E2E_DIR/shots
mkdir -p "$SHOTS"

# ---- Local helpers ---------------------------------------------------------------------------------

now() { date +%s.%N; }
elapsed_since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }'; }
later_than() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }

# fresh_snapshot DEST: a snapshot that shows the effect of the input sent before it. "c" saves the
# last drawn picture, which may predate events handled in the same batch as the key, so the first
# snapshot only makes sure that a frame has been drawn since.
fresh_snapshot() {
  e2e_try_snapshot "$1" && e2e_try_snapshot "$1"
}

# wait_match_over: waits until the end screen replaces the match.
wait_match_over() { e2e_wait_end_screen 30; }

# differing IMAGE_A IMAGE_B WxH+X+Y: the number of pixels of the area that differ noticeably.
differing() {
  /usr/bin/compare -metric AE -fuzz 25% "$1[$3]" "$2[$3]" null: 2>&1 | cut -d' ' -f1 || true
}
# The ammunition number of the weapon panel (green digits at the bottom right).
AMMO_AREA=70x28+538+564
same_ammo() { [ "$(differing "$1" "$2" $AMMO_AREA)" -le 12 ]; }

# shows_dynamite FILE: the weapon panel's turning model shows red (the dynamite stick, even end
# on) rather than only grey (the pipe bomb).
shows_dynamite() {
  later_than "$(convert "$1" -crop 90x90+668+462 +repage -fx 'r>0.07 && g<0.5*r && b<0.5*r' \
    -format '%[fx:mean]' info:)" 0.004
}

# panel_shows_dynamite NAME: true when one of a few snapshots shows the dynamite in the weapon
# panel (the stick turns and can show little red end on).
panel_shows_dynamite() {
  local i
  ended=0
  for i in 1 2 3 4 5; do
    fresh_snapshot "$SHOTS/$1-$i.jpg" || { ended=1; return 1; }
    shows_dynamite "$SHOTS/$1-$i.jpg" && return 0
    sleep 0.3
  done
  return 1
}

kills() { grep -c "^robot damaged from .* to 0$" "$OUT" || true; }

# white_share FILE WxH+X+Y: the mean of the red channel (below 0.1 on the dark report box, about
# 0.3 over a line of its white text).
white_share() { convert "$1" -crop "$2" +repage -format '%[fx:mean.r]' info:; }

# ---- Opening: looking around and the weapons -------------------------------------------------------
# look_around and weapons: the first steps of a match; status 1 when the robots end the match
# before they are done.
look_around() {
  local turned looked_up back VIEW
  # 150 pixels turn the view by one radian and the pointer goes back to the centre after each move,
  # so turning right and then left by the same amount looks where we started. The player starts a
  # little above his hover height and settles first.
  while ! later_than "$(elapsed_since "$match_start")" 3; do sleep 0.2; done
  level_view
  fresh_snapshot "$SHOTS/ahead.jpg" || return 1
  e2e_move 150 0
  fresh_snapshot "$SHOTS/turned.jpg" || return 1
  e2e_move -150 0
  e2e_move 0 -60
  fresh_snapshot "$SHOTS/up.jpg" || return 1
  e2e_move 0 60
  fresh_snapshot "$SHOTS/back.jpg" || return 1
  VIEW=800x380+0+0   # the arena above the HUD panels
  turned=$(differing "$SHOTS/ahead.jpg" "$SHOTS/turned.jpg" $VIEW)
  looked_up=$(differing "$SHOTS/ahead.jpg" "$SHOTS/up.jpg" $VIEW)
  back=$(differing "$SHOTS/ahead.jpg" "$SHOTS/back.jpg" $VIEW)
  echo "pixels changed: $turned by turning, $looked_up by looking up, $back after turning back"
  # A view that does not follow the pointer changes only where robots and blasts move: a few
  # thousand pixels at most.
  [ "$turned" -gt 10000 ] || e2e_fail "turning by a radian hardly changed the view ($turned pixels)"
  [ "$looked_up" -gt 10000 ] || e2e_fail "looking up hardly changed the view ($looked_up pixels)"
  # Robots and blasts may push the player meanwhile, so turning back is only reported.
  [ "$back" -lt "$turned" ] || echo "NOTE: the view after turning back differs more than the turned one"
}

weapons() {
  # The HUD shows the current weapon's ammunition: 50 of each at the start.
  cp "$SHOTS/start.jpg" "$SHOTS/ammo50.jpg"
  # The first throw of a match waits for the 2-second cooldown from the clock's start.
  while ! later_than "$(elapsed_since "$match_start")" 2.5; do sleep 0.2; done
  e2e_click 1
  sleep 0.3
  fresh_snapshot "$SHOTS/pipe-thrown.jpg" || return 1
  same_ammo "$SHOTS/ammo50.jpg" "$SHOTS/pipe-thrown.jpg" && e2e_fail "throwing a pipe bomb left the ammunition at 50"
  cp "$SHOTS/pipe-thrown.jpg" "$SHOTS/ammo49.jpg"
  e2e_key 2
  fresh_snapshot "$SHOTS/key2.jpg" || return 1
  same_ammo "$SHOTS/ammo50.jpg" "$SHOTS/key2.jpg" || e2e_fail "key 2 did not show the dynamite's 50"
  e2e_key 1
  fresh_snapshot "$SHOTS/key1.jpg" || return 1
  same_ammo "$SHOTS/ammo49.jpg" "$SHOTS/key1.jpg" || e2e_fail "key 1 did not show the pipe bombs' 49"
  e2e_click 3
  fresh_snapshot "$SHOTS/right1.jpg" || return 1
  same_ammo "$SHOTS/ammo50.jpg" "$SHOTS/right1.jpg" || e2e_fail "the right button did not switch to dynamite"
  # The weapon panel's turning model changes with the weapon: the red stick or the grey pipe.
  panel_shows_dynamite right1 || { [ "$ended" = 1 ] && return 1; e2e_fail "the weapon panel does not show the dynamite"; }
  shows_dynamite "$SHOTS/key1.jpg" && e2e_fail "the weapon panel shows the dynamite after key 1"
  e2e_key 2
  panel_shows_dynamite key2 || { [ "$ended" = 1 ] && return 1; e2e_fail "the weapon panel does not show the dynamite after key 2"; }
  # Dynamite, a little downward so that the stick lands in view; its fuse burns 3 s.
  sleep 2.1
  e2e_move 0 30
  e2e_click 1
  sleep 0.3
  fresh_snapshot "$SHOTS/dynamite-thrown.jpg" || return 1
  same_ammo "$SHOTS/ammo49.jpg" "$SHOTS/dynamite-thrown.jpg" || e2e_fail "throwing dynamite did not leave 49"
  e2e_move 0 -30
  e2e_click 3
  fresh_snapshot "$SHOTS/right2.jpg" || return 1
  same_ammo "$SHOTS/ammo49.jpg" "$SHOTS/right2.jpg" || e2e_fail "the right button did not switch back to pipe bombs"
}

# level_view: the camera keeps its angles from match to match; look down as far as the view goes
# (60 degrees), then up by 157 pixels (1.0467 radians) to look level again.
level_view() {
  e2e_move 0 100
  e2e_move 0 100
  e2e_move 0 -80
  e2e_move 0 -77
}

# start_match SHOT: Enter in the menu, and the first snapshot of the new match.
start_match() {
  local i
  e2e_key Return
  for i in $(seq 1 50); do fresh_snapshot "$1" && break; sleep 0.2; done
  [ -s "$1" ] || e2e_fail "Enter in the menu did not start a match"
  match_start=$(now)
  kills_before=$(kills)
}

# back_to_menu: Enter on the end screen, and the menu as it looked at the start.
back_to_menu() {
  local i menu_pixels
  e2e_key Return
  # The menu's dynamite spins, so compare a corner away from it.
  for i in $(seq 1 40); do
    e2e_screen "$SHOTS/menu-again.png"
    menu_pixels=$(differing "$SHOTS/menu.png" "$SHOTS/menu-again.png" 300x200+480+0)
    [ "$menu_pixels" -lt 200 ] && return 0
    sleep 0.5
  done
  e2e_fail "Enter on the end screen did not bring the menu back ($menu_pixels pixels differ)"
}

# ---- Menu and the first match -----------------------------------------------------------------------
# The robots often kill the player within seconds: then play again, from the part not yet done.
e2e_start sample.level
e2e_screen "$SHOTS/menu.png"
looked=0
for attempt in $(seq 1 10); do
  start_match "$SHOTS/start.jpg"
  if [ "$looked" = 1 ] || look_around; then
    looked=1
    weapons && break
  fi
  [ "$attempt" -lt 10 ] || e2e_fail "the robots killed the player during the opening ten times"
  echo "NOTE: the robots killed the player during the opening, or a frame took too long; starting again"
  # When the snapshot only came late, the match is still on: end it.
  e2e_end_showing || e2e_key p
  wait_match_over
  back_to_menu
done

# ---- Fighting ------------------------------------------------------------------------------------
# fight SECONDS: close in on the nearest robot in view with "w", keeping it in the middle of the view
# with the pointer, and throw pipe bombs at it; from close by a bomb starts inside the robot and goes
# off at once. With no robot in view, stop and turn to look for one. Robots also kill each other
# with their own bombs. Ends at the first kill of the match, at the player's death (alive=0) or
# after SECONDS.
fight() {
  local start last_throw=0 moving=0 count x0 y0 x1 y1 width centre turn
  start=$(now)
  alive=1
  while [ "$(kills)" -eq "$kills_before" ] && ! later_than "$(elapsed_since "$start")" "$1"; do
    if ! e2e_try_snapshot "$SHOTS/fight.jpg"; then
      # A very slow frame, or the end screen.
      e2e_end_showing || continue
      alive=0
      break
    fi
    # Above the horizon only: the hazard trim at the foot of the walls has the hull's colour.
    read -r count x0 y0 x1 y1 < <("$SIGHT" "$SHOTS/fight.jpg" 0,40,800,300)
    width=$((x1 - x0))
    # A robot is about as high as wide; a long flat band is trim seen through a shaken view.
    if [ "$count" -lt 150 ] || [ "$width" -gt $((3 * (y1 - y0))) ]; then
      [ "$moving" = 0 ] || e2e_keyup w
      moving=0
      e2e_move 75 0
      continue
    fi
    [ "$moving" = 1 ] || e2e_keydown w
    moving=1
    centre=$(((x0 + x1) / 2))
    # 520 pixels to the unit at distance 1, 150 pointer pixels to the radian.
    turn=$(awk -v c="$centre" 'BEGIN { printf "%d", atan2(c - 400, 519.6) * 150 }')
    [ "$turn" = 0 ] || e2e_move "$turn" 0
    # From about 30 units the bomb has little way to go and hits whatever the launch speed.
    if [ "$width" -ge 120 ] && later_than "$(elapsed_since "$last_throw")" 2.2; then
      e2e_click 1
      last_throw=$(now)
      [ -s "$SHOTS/close.jpg" ] || cp "$SHOTS/fight.jpg" "$SHOTS/close.jpg"
    fi
  done
  [ "$moving" = 0 ] || e2e_keyup w
  echo "robots killed: $(($(kills) - kills_before)) after $(elapsed_since "$start") s of fighting"
}

FIGHT_SECONDS=${MATCH_FIGHT_SECONDS:-90}
fight "$FIGHT_SECONDS"
if [ "$(kills)" -gt "$kills_before" ] && [ "$alive" = 1 ]; then
  # A dead robot is replaced at once: the arena still has robots, and the wreck lies there.
  for i in 1 2 3; do e2e_try_snapshot "$SHOTS/after-kill-$i.jpg" || break; sleep 0.5; done
fi

# ---- Death and the end screen ----------------------------------------------------------------------
if [ "$alive" = 1 ]; then
  e2e_key p
fi
wait_match_over
kills1=$(($(kills) - kills_before))
e2e_screen "$SHOTS/end1.png"
# Kills (baseline row 288), time (327) and the prompt (366): white text on the end picture.
for baseline in 288 327 366; do
  share=$(white_share "$SHOTS/end1.png" "150x14+164+$((baseline - 13))")
  later_than "$share" 0.15 || e2e_fail "no text above row $baseline of the end screen (share $share)"
done
back_to_menu

# ---- A clean second match --------------------------------------------------------------------------
start_match "$SHOTS/start2.jpg"
same_ammo "$SHOTS/ammo50.jpg" "$SHOTS/start2.jpg" || e2e_fail "the second match does not start with 50 pipe bombs"
shows_dynamite "$SHOTS/start2.jpg" && e2e_fail "the second match does not start with the pipe bomb selected"
# A second try at a kill when the robots won the first match before one died.
alive=1
if [ "$kills1" -eq 0 ]; then
  fight "$FIGHT_SECONDS"
fi
[ "$alive" = 0 ] || e2e_key p
wait_match_over
kills2=$(($(kills) - kills_before))
e2e_screen "$SHOTS/end2.png"
# Each end screen shows its own match's time and kills: the lines differ where the numbers do.
echo "kills: $kills1 in the first match, $kills2 in the second"
[ $((kills1 + kills2)) -gt 0 ] || echo "NOTE: no robot died in either match; no kill was seen on an end screen"
KILLS_AREA=240x18+164+274
TIME_AREA=300x18+164+313
[ "$(differing "$SHOTS/end1.png" "$SHOTS/end2.png" $TIME_AREA)" -gt 10 ] ||
  e2e_fail "both end screens show the same time"
kill_pixels=$(differing "$SHOTS/end1.png" "$SHOTS/end2.png" $KILLS_AREA)
if [ "$kills1" -ne "$kills2" ]; then
  [ "$kill_pixels" -gt 10 ] || e2e_fail "the end screens do not show the kills ($kills1 and $kills2) apart"
else
  [ "$kill_pixels" -le 10 ] || e2e_fail "the end screens show different kills though both matches killed $kills1"
fi
e2e_key Return
sleep 0.5
e2e_key q
e2e_wait_exit
[ "$EXIT_STATUS" = 0 ] || e2e_fail "q in the menu ended with $EXIT_STATUS"
if [ -n "${E2E_KEEP:-}" ]; then echo "snapshots in $SHOTS"; fi
echo "PASS"
