#!/usr/bin/env bash
# The end screen as the player meets it: three white lines at their places over the end picture,
# and Enter back to the menu.
source "$(dirname "$0")/lib.sh"

FIXTURES=$BUILD_DIR/tests/hud_fixture_textures
[ -x "$FIXTURES" ] || e2e_skip "hud_fixture_textures is not built"
# Navy end screen; the menu red above blue.
"$FIXTURES" "$WORK/textures" || e2e_fail "cannot write the fixture screen textures"

# white_share FILE WxH+X+Y: the share of the red channel in the area (0 on navy, 1 if all white).
white_share() { convert "$1" -crop "$2" +repage -format '%[fx:mean.r]' info:; }
above() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }

# blue_at_corner / red_at_corner: the window's corner is the end picture's navy / the menu's red.
corner_level() { e2e_screen "$E2E_DIR/now.png"; convert "$E2E_DIR/now.png" -crop 50x50+700+30 +repage -format "%[fx:int(255*mean.$1+0.5)]" info:; }
end_picture_showing() { [ "$(corner_level b)" = 80 ]; }
menu_showing() { [ "$(corner_level r)" = 255 ]; }

e2e_start sample.level
e2e_wait_for 20 "the menu" menu_showing
e2e_key Return
e2e_wait_for 20 "the match in place of the menu" eval '! menu_showing'
e2e_key p
e2e_wait_for 20 "the end picture filling the window" end_picture_showing
cp "$E2E_DIR/now.png" "$E2E_DIR/end.png"
# Raster positions (210, 400), (210, 350), (210, 300) of the 1024x768 layout, stretched to
# 800x600: x 164, baselines 288, 327 and 366 rows from the top; glyphs rise 13 pixels above.
for baseline in 288 327 366; do
  share=$(white_share "$E2E_DIR/end.png" "150x14+164+$((baseline - 13))")
  above "$share" 0.08 || e2e_fail "no white text above row $baseline (share $share)"
  share=$(white_share "$E2E_DIR/end.png" "150x14+0+$((baseline - 13))")
  above "$share" 0.005 && e2e_fail "white left of the text at row $baseline (share $share)"
done
# "Time Survived: 1.xx seconds" is the widest line: more of it lies right of x 314.
share=$(white_share "$E2E_DIR/end.png" "150x14+314+$((327 - 13))")
above "$share" 0.05 || e2e_fail "the time line is too short (share $share)"
share=$(white_share "$E2E_DIR/end.png" "800x150+0+420")
above "$share" 0.005 && e2e_fail "white below the three lines (share $share)"

# Other keys do nothing; Enter returns to the menu (red top, blue bottom).
e2e_key c x
[ -e "$WORK/snapshot.jpg" ] && e2e_fail "c took a snapshot on the end screen"
e2e_key Return
e2e_wait_for 20 "Enter bringing the menu back" menu_showing
e2e_key q
e2e_wait_exit
[ "$EXIT_STATUS" = 0 ] || e2e_fail "q in the menu ended with $EXIT_STATUS"
echo "PASS"
