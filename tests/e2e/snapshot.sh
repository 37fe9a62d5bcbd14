#!/usr/bin/env bash
# The "c" snapshot as a player uses it: an upright 800x600 baseline JPEG of what the window shows,
# overwritten by the next press, the HUD at its places in it (also after a resize), and a folder
# that cannot take the file costing only the snapshot.
source "$(dirname "$0")/lib.sh"

PROBE=$BUILD_DIR/tests/jpeg_probe
FIXTURES=$BUILD_DIR/tests/hud_fixture_textures
[ -x "$PROBE" ] || e2e_skip "jpeg_probe is not built"
[ -x "$FIXTURES" ] || e2e_skip "hud_fixture_textures is not built"
# Screens of a known layout: yellow health panel, magenta weapon panel, white crosshair.
"$FIXTURES" "$WORK/textures" || e2e_fail "cannot write the fixture screen textures"

# probe FILE ARG: the "R,G,B" that jpeg_probe reports for one point or rectangle.
probe() { "$PROBE" "$1" "$2" | tail -n 1 | cut -d' ' -f2; }
# near "R,G,B" R G B [TOLERANCE]: true when each channel is within the tolerance.
near() {
  local IFS=, tolerance=${5:-40}
  set -- $1 "$2" "$3" "$4" "$tolerance"
  local i
  for i in 0 1 2; do
    local got=${@:$((i + 1)):1} want=${@:$((i + 4)):1}
    [ $((got > want ? got - want : want - got)) -le "$tolerance" ] || return 1
  done
}
expect_colour() {  # FILE POINT R G B WHAT
  local got
  got=$(probe "$1" "$2")
  near "$got" "$3" "$4" "$5" || e2e_fail "$6: $2 is $got in $(basename "$1"), want $3,$4,$5"
}
# Mean "R,G,B" of a rectangle WxH+X+Y of a PNG from the screen.
screen_mean() {
  convert "$1" -crop "$2" +repage -format '%[fx:int(255*mean.r)],%[fx:int(255*mean.g)],%[fx:int(255*mean.b)]' info:
}

# A working directory that takes no files sends the snapshot to the pictures folder; here that is
# the same folder, so such a snapshot fails as the last steps expect.
export XDG_PICTURES_DIR=$WORK

# No robots in the arena: they would end the match before the steps are through.
e2e_calm_level
e2e_start calm.level
e2e_key Return

# First snapshot: its message, size, frame kind, upright HUD. The health display climbs from 0
# toward 100 over the first frames, as fast as the frame rate lets it: snap until the bar is full.
for i in $(seq 1 60); do
  e2e_snapshot "$E2E_DIR/first.jpg"
  near "$(probe "$E2E_DIR/first.jpg" 300,572,318,578)" 255 102 0 && break
  sleep 0.5
done
grep -qx "Saving screen snapshot to: snapshot.jpg" "$ERR" || e2e_fail "no snapshot message"
e2e_screen "$E2E_DIR/screen.png"
[ "$("$PROBE" "$E2E_DIR/first.jpg" | head -n 1)" = "800x600 baseline" ] || e2e_fail "not an 800x600 baseline JPEG: $("$PROBE" "$E2E_DIR/first.jpg" | head -n 1)"
# The health panel (bottom left) and the weapon panel (bottom right) are at the bottom of the
# picture, so its first row is the top of the window.
expect_colour "$E2E_DIR/first.jpg" 330,560,345,590 255 255 0 "health panel"
expect_colour "$E2E_DIR/first.jpg" 700,430,780,460 255 0 255 "weapon panel"
for point in 330,20 700,150; do
  near "$(probe "$E2E_DIR/first.jpg" $point)" 255 255 0 && e2e_fail "a HUD colour at the top ($point): upside down?"
done
# The same bands as the X server shows them (the view may move a little between the two).
for band in 0 1 2 3 4 5; do
  rect="0,$((band * 100)),800,$((band * 100 + 100))"
  want=$(screen_mean "$E2E_DIR/screen.png" "800x100+0+$((band * 100))")
  IFS=, read -r r g b <<<"$want"
  near "$(probe "$E2E_DIR/first.jpg" "$rect")" "$r" "$g" "$b" 50 ||
    e2e_fail "band $band differs from the screen: $(probe "$E2E_DIR/first.jpg" "$rect") against $want"
done
# At health 100 the red bar (alpha 0.6 over the yellow panel) ends at x 323, around y = 600 - 25.
expect_colour "$E2E_DIR/first.jpg" 300,572,318,578 255 102 0 "health bar"
expect_colour "$E2E_DIR/first.jpg" 328,572,345,578 255 255 0 "right of the health bar"
expect_colour "$E2E_DIR/first.jpg" 20,572,40,578 255 102 0 "left end of the health bar"
expect_colour "$E2E_DIR/first.jpg" 390,290,410,310 255 255 255 "crosshair"

# A second press replaces the file.
before=$(stat -c '%i %y %s' "$WORK/snapshot.jpg")
messages=$(grep -cx "Saving screen snapshot to: snapshot.jpg" "$ERR")
xdotool key c
for i in $(seq 1 100); do
  [ -s "$WORK/snapshot.jpg" ] && [ "$(stat -c '%i %y %s' "$WORK/snapshot.jpg")" != "$before" ] && break
  sleep 0.1
done
[ "$(stat -c '%i %y %s' "$WORK/snapshot.jpg")" != "$before" ] || e2e_fail "the second c did not replace snapshot.jpg"
[ "$(grep -cx "Saving screen snapshot to: snapshot.jpg" "$ERR")" = $((messages + 1)) ] ||
  e2e_fail "second snapshot message missing"
"$PROBE" "$WORK/snapshot.jpg" >/dev/null || e2e_fail "the replaced snapshot does not decode"
ls "$WORK" | grep -q '\.part$' && e2e_fail "a partial file was left behind"

# After a resize the picture takes the new size and the crosshair stays in the middle.
xdotool windowsize "$WID" 640 480
sleep 1
e2e_snapshot "$E2E_DIR/small.jpg"
[ "$("$PROBE" "$E2E_DIR/small.jpg" | head -n 1)" = "640x480 baseline" ] || e2e_fail "after the resize: $("$PROBE" "$E2E_DIR/small.jpg" | head -n 1)"
expect_colour "$E2E_DIR/small.jpg" 310,230,330,250 255 255 255 "crosshair after the resize"
expect_colour "$E2E_DIR/small.jpg" 330,440,345,470 255 255 0 "health panel after the resize"
e2e_key g
sleep 1

# A folder that cannot take the file: the message, no file, and the game goes on. Root ignores
# a read-only mode, so then a folder in the way of the file's name stands in for it.
rm -f "$WORK/snapshot.jpg"
chmod a-w "$WORK"
if touch "$WORK/.probe" 2>/dev/null; then
  rm -f "$WORK/.probe"
  chmod u+w "$WORK"
  mkdir "$WORK/snapshot.jpg"
  reason="can't (open file for output|replace file): snapshot.jpg"
else
  reason="can't open file for output: snapshot.jpg"
fi
xdotool key c
e2e_wait_line "$ERR" "$reason"
e2e_wait_line "$ERR" "^Game::_CaptureImage : Error writing image snapshot.jpg$"
chmod u+w "$WORK"
[ -f "$WORK/snapshot.jpg" ] && e2e_fail "a snapshot file appeared although the folder could not take it"
ls "$WORK" | grep -q '\.part$' && e2e_fail "a partial file was left behind"
e2e_expect_running
# The match goes on: "p" still ends it.
e2e_key p
sleep 1
e2e_screen "$E2E_DIR/end.png"
near "$(screen_mean "$E2E_DIR/end.png" 100x100+600+400)" 0 0 80 10 || e2e_fail "no end screen after the failed snapshot"
e2e_key q
e2e_expect_running
echo "PASS"
