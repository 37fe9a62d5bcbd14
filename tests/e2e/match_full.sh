#!/usr/bin/env bash
# A whole match as a player plays it on the sample arena: look around, throw both weapons, switch
# weapons with the right button and the keys 1 and 2, close in on the robot ahead and kill it, die,
# read the end screen, go back to the menu, start a clean second match and quit.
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

# try_snapshot DEST: like e2e_snapshot, but returns 1 instead of failing when "c" takes no
# snapshot, which means the match is over (the key only works while playing).
try_snapshot() {
  local before i
  before=$(grep -c "Saving screen snapshot" "$ERR" || true)
  rm -f "$WORK/snapshot.jpg"
  xdotool key c
  for i in $(seq 1 30); do
    if [ "$(grep -c "Saving screen snapshot" "$ERR" || true)" -gt "$before" ]; then break; fi
    sleep 0.1
  done
  [ "$(grep -c "Saving screen snapshot" "$ERR" || true)" -gt "$before" ] || return 1
  for i in $(seq 1 100); do
    if [ -s "$WORK/snapshot.jpg" ]; then
      sleep 0.2
      cp "$WORK/snapshot.jpg" "$1"
      return 0
    fi
    sleep 0.1
  done
  e2e_fail "the snapshot message came but no snapshot.jpg"
}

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

kills() { grep -c "^robot damaged from .* to 0$" "$OUT" || true; }

# white_share FILE WxH+X+Y: the mean of the red channel (0 on the dark end picture, 1 if white).
white_share() { convert "$1" -crop "$2" +repage -format '%[fx:mean.r]' info:; }

# ---- Menu and start ------------------------------------------------------------------------------

e2e_start sample.level
e2e_screen "$SHOTS/menu.png"
e2e_key Return
for i in $(seq 1 50); do try_snapshot "$SHOTS/start.jpg" && break; sleep 0.2; done
[ -s "$SHOTS/start.jpg" ] || e2e_fail "Enter in the menu did not start a match"
match_start=$(now)

# ---- Looking around ------------------------------------------------------------------------------
# 150 pixels turn the view by one radian and the pointer goes back to the centre after each move,
# so turning right and then left by the same amount looks where we started.
e2e_move 0 0
e2e_move 150 0
try_snapshot "$SHOTS/turned.jpg" || e2e_fail "the match ended while looking around"
e2e_move -150 0
e2e_move 0 -60
try_snapshot "$SHOTS/up.jpg" || e2e_fail "the match ended while looking around"
e2e_move 0 60
try_snapshot "$SHOTS/back.jpg" || e2e_fail "the match ended while looking around"
VIEW=800x380+0+0   # the arena above the HUD panels
turned=$(differing "$SHOTS/start.jpg" "$SHOTS/turned.jpg" $VIEW)
looked_up=$(differing "$SHOTS/start.jpg" "$SHOTS/up.jpg" $VIEW)
back=$(differing "$SHOTS/start.jpg" "$SHOTS/back.jpg" $VIEW)
[ "$turned" -gt 40000 ] || e2e_fail "turning by a radian hardly changed the view ($turned pixels)"
[ "$looked_up" -gt 40000 ] || e2e_fail "looking up hardly changed the view ($looked_up pixels)"
[ "$back" -lt "$((turned / 3))" ] ||
  e2e_fail "turning back did not bring the first view back ($back pixels differ, turned $turned)"

# ---- Weapons -------------------------------------------------------------------------------------
# The HUD shows the current weapon's ammunition: 50 of each at the start.
cp "$SHOTS/start.jpg" "$SHOTS/ammo50.jpg"
# The first throw of a match waits for the 2-second cooldown from the clock's start.
while ! later_than "$(elapsed_since "$match_start")" 2.5; do sleep 0.2; done
e2e_click 1
sleep 0.3
try_snapshot "$SHOTS/pipe-thrown.jpg" || e2e_fail "the match ended after the first throw"
same_ammo "$SHOTS/ammo50.jpg" "$SHOTS/pipe-thrown.jpg" && e2e_fail "throwing a pipe bomb left the ammunition at 50"
cp "$SHOTS/pipe-thrown.jpg" "$SHOTS/ammo49.jpg"
e2e_key 2
try_snapshot "$SHOTS/key2.jpg" || e2e_fail "the match ended while switching weapons"
same_ammo "$SHOTS/ammo50.jpg" "$SHOTS/key2.jpg" || e2e_fail "key 2 did not show the dynamite's 50"
e2e_key 1
try_snapshot "$SHOTS/key1.jpg" || e2e_fail "the match ended while switching weapons"
same_ammo "$SHOTS/ammo49.jpg" "$SHOTS/key1.jpg" || e2e_fail "key 1 did not show the pipe bombs' 49"
e2e_click 3
try_snapshot "$SHOTS/right1.jpg" || e2e_fail "the match ended while switching weapons"
same_ammo "$SHOTS/ammo50.jpg" "$SHOTS/right1.jpg" || e2e_fail "the right button did not switch to dynamite"
# The weapon panel's turning model changes with the weapon: the red stick or the grey pipe.
shows_dynamite "$SHOTS/right1.jpg" || e2e_fail "the weapon panel does not show the dynamite"
shows_dynamite "$SHOTS/key1.jpg" && e2e_fail "the weapon panel shows the dynamite after key 1"
shows_dynamite "$SHOTS/key2.jpg" || e2e_fail "the weapon panel does not show the dynamite after key 2"
# Dynamite, a little downward so that the stick lands in view; its fuse burns 3 s.
sleep 2.1
e2e_move 0 30
e2e_click 1
sleep 0.3
try_snapshot "$SHOTS/dynamite-thrown.jpg" || e2e_fail "the match ended after throwing dynamite"
same_ammo "$SHOTS/ammo49.jpg" "$SHOTS/dynamite-thrown.jpg" || e2e_fail "throwing dynamite did not leave 49"
e2e_move 0 -30
e2e_click 3
try_snapshot "$SHOTS/right2.jpg" || e2e_fail "the match ended while switching weapons"
same_ammo "$SHOTS/ammo49.jpg" "$SHOTS/right2.jpg" || e2e_fail "the right button did not switch back to pipe bombs"

# ---- Fighting ------------------------------------------------------------------------------------
# A robot hovers straight ahead in front of the east wall. Close in on the nearest robot in view
# with "w", keeping it in the middle of the view with the pointer, and throw pipe bombs at it; from
# close by a bomb starts inside the robot and goes off at once. With no robot in view, stop and turn
# to look for one. Robots also kill each other with their own bombs.
fight_start=$(now)
FIGHT_SECONDS=${MATCH_FIGHT_SECONDS:-120}
last_throw=0
alive=1
moving=0
while [ "$(kills)" -eq 0 ] && ! later_than "$(elapsed_since "$fight_start")" "$FIGHT_SECONDS"; do
  if ! try_snapshot "$SHOTS/fight.jpg"; then
    alive=0
    break
  fi
  # Above the horizon only: the hazard trim at the foot of the walls has the hull's colour.
  read -r count x0 y0 x1 y1 < <("$SIGHT" "$SHOTS/fight.jpg" 0,40,800,300)
  if [ "$count" -lt 150 ]; then
    [ "$moving" = 0 ] || e2e_keyup w
    moving=0
    e2e_move 75 0
    continue
  fi
  [ "$moving" = 1 ] || e2e_keydown w
  moving=1
  width=$((x1 - x0))
  centre=$(((x0 + x1) / 2))
  # 520 pixels to the unit at distance 1, 150 pointer pixels to the radian.
  turn=$(awk -v c="$centre" 'BEGIN { printf "%d", atan2(c - 400, 519.6) * 150 }')
  [ "$turn" = 0 ] || e2e_move "$turn" 0
  if [ "$width" -ge 60 ] && later_than "$(elapsed_since "$last_throw")" 2.2; then
    e2e_click 1
    last_throw=$(now)
    [ -s "$SHOTS/close.jpg" ] || cp "$SHOTS/fight.jpg" "$SHOTS/close.jpg"
  fi
done
[ "$moving" = 0 ] || e2e_keyup w
killed=$(kills)
echo "robots killed in the first match: $killed (after $(elapsed_since "$fight_start") s of fighting)"
if [ "$killed" -gt 0 ] && [ "$alive" = 1 ]; then
  # A dead robot is replaced at once: the arena still has robots that get hurt.
  for i in 1 2 3; do try_snapshot "$SHOTS/after-kill-$i.jpg" || { alive=0; break; }; sleep 0.5; done
fi

# ---- Death and the end screen ----------------------------------------------------------------------
if [ "$alive" = 1 ]; then
  e2e_key p
fi
sleep 1
try_snapshot "$SHOTS/none.jpg" && e2e_fail "the match goes on after the player's death"
e2e_screen "$SHOTS/end1.png"
# Kills (baseline row 288), time (327) and the prompt (366): white text on the end picture.
for baseline in 288 327 366; do
  share=$(white_share "$SHOTS/end1.png" "150x14+164+$((baseline - 13))")
  later_than "$share" 0.05 || e2e_fail "no text above row $baseline of the end screen (share $share)"
done
e2e_key Return
sleep 0.5
e2e_screen "$SHOTS/menu2.png"
# The menu's dynamite spins, so compare a corner away from it.
[ "$(/usr/bin/compare -metric AE -fuzz 10% "$SHOTS/menu.png[300x200+480+0]" "$SHOTS/menu2.png[300x200+480+0]" null: 2>&1 | cut -d' ' -f1 || true)" -lt 200 ] ||
  e2e_fail "Enter on the end screen did not bring the menu back"

# ---- A clean second match --------------------------------------------------------------------------
e2e_key Return
for i in $(seq 1 50); do try_snapshot "$SHOTS/start2.jpg" && break; sleep 0.2; done
[ -s "$SHOTS/start2.jpg" ] || e2e_fail "Enter in the menu did not start the second match"
same_ammo "$SHOTS/ammo50.jpg" "$SHOTS/start2.jpg" || e2e_fail "the second match does not start with 50 pipe bombs"
shows_dynamite "$SHOTS/start2.jpg" && e2e_fail "the second match does not start with the pipe bomb selected"
e2e_key p
sleep 1
try_snapshot "$SHOTS/none.jpg" && e2e_fail "p did not end the second match"
e2e_screen "$SHOTS/end2.png"
# The second match ended at once with no kill: its time differs from the first match's, and its
# kill count too when the first match killed a robot.
KILLS_AREA=240x18+164+274
TIME_AREA=300x18+164+313
[ "$(differing "$SHOTS/end1.png" "$SHOTS/end2.png" $TIME_AREA)" -gt 10 ] ||
  e2e_fail "both end screens show the same time"
kill_pixels=$(differing "$SHOTS/end1.png" "$SHOTS/end2.png" $KILLS_AREA)
if [ "$killed" -gt 0 ]; then
  [ "$kill_pixels" -gt 10 ] || e2e_fail "the end screen does not show the first match's $killed kill(s)"
else
  echo "NOTE: no robot died within ${FIGHT_SECONDS} s of fighting; the kill count was not checked"
  [ "$kill_pixels" -le 10 ] || e2e_fail "no kill was logged but the kill counts differ"
fi
e2e_key Return
sleep 0.5
e2e_key q
e2e_wait_exit
[ "$EXIT_STATUS" = 0 ] || e2e_fail "q in the menu ended with $EXIT_STATUS"
if [ -n "${E2E_KEEP:-}" ]; then echo "snapshots in $SHOTS"; fi
echo "PASS"
