#!/usr/bin/env bash
# The installed game as a player meets it: `cmake --install` into a fresh prefix, the launcher
# started from a folder that has nothing to do with the game, the menu, a match, a snapshot where
# the README says it goes, and quitting with status 0. First as a player who cannot write the
# installed data (the snapshot goes to ~/Pictures), then as the prefix's owner (it stays in the
# data folder).
source "$(dirname "$0")/lib.sh"

command -v cmake >/dev/null || e2e_skip "cmake is not installed"
PROBE=$BUILD_DIR/tests/jpeg_probe
[ -x "$PROBE" ] || e2e_skip "jpeg_probe is not built"
PREFIX=$E2E_DIR/prefix
DATA=$PREFIX/share/vexbolt
cmake --install "$BUILD_DIR" --prefix "$PREFIX" >"$E2E_DIR/install.log" 2>&1 ||
  { cat "$E2E_DIR/install.log" >&2; e2e_fail "cmake --install failed"; }
for file in bin/vexbolt libexec/vexbolt/vexbolt share/vexbolt/sample.level share/vexbolt/resources/arena.3ds \
            share/vexbolt/textures/splashscreen.tif share/vexbolt/sounds/Bounce2.wav \
            share/applications/vexbolt.desktop share/icons/hicolor/48x48/apps/vexbolt.png \
            share/icons/hicolor/128x128/apps/vexbolt.png share/icons/hicolor/256x256/apps/vexbolt.png \
            share/man/man6/vexbolt.6 share/doc/vexbolt/README.md share/doc/vexbolt/LICENSE; do
  [ -s "$PREFIX/$file" ] || e2e_fail "the install left out $file"
done
for size in 48 128 256; do
  [ "$(convert "$PREFIX/share/icons/hicolor/${size}x$size/apps/vexbolt.png" -format '%m %wx%h' info:)" = \
    "PNG ${size}x$size" ] || e2e_fail "the $size icon is no ${size}x$size PNG"
done
grep -rq "$(cd "$BUILD_DIR" && pwd)" "$PREFIX/bin/vexbolt" && e2e_fail "the launcher names the build folder"

# A level without robots, added to the installed data: on a slow machine they could end the match
# before the snapshot. Named on the command line and not found where the game starts, it is read
# from the data folder.
perl -pe 's/WP(\d\d)\0/Xq$1\0/g' "$DATA/resources/arena.3ds" >"$DATA/resources/calm.3ds"
echo "resources/calm.3ds" >"$DATA/calm.level"

# A folder with nothing of the game in it; the player's home holds no settings.
ELSEWHERE=$E2E_DIR/elsewhere
PLAYER_HOME=$E2E_DIR/home
mkdir -p "$ELSEWHERE" "$PLAYER_HOME"
WORK=$ELSEWHERE
GAME=$PREFIX/bin/vexbolt
export HOME=$PLAYER_HOME
unset XDG_PICTURES_DIR XDG_CONFIG_HOME

# menu_showing: the window shows the menu, its orange title across the top.
menu_showing() {
  e2e_screen "$E2E_DIR/now.png"
  [ "$(convert "$E2E_DIR/now.png" -crop 600x80+100+90 +repage \
      -format '%[fx:mean.r > 0.35 && mean.g > 0.2 && mean.b < 0.3]' info:)" = 1 ]
}

# play_and_snap WANT: starts the installed game, sees the menu, starts a match, presses "c",
# expects the snapshot at WANT, and quits.
play_and_snap() {
  local want=$1
  e2e_start calm.level
  local i
  for i in $(seq 1 100); do
    menu_showing && break
    [ "$i" = 100 ] && e2e_fail "no menu in the window after 20 s"
    sleep 0.2
  done
  e2e_key Return
  for i in $(seq 1 100); do
    menu_showing || break
    [ "$i" = 100 ] && e2e_fail "Enter did not start a match within 20 s"
    sleep 0.2
  done
  xdotool key c
  e2e_wait_line "$ERR" "^Saving screen snapshot to: $want\$" 30
  for _ in $(seq 1 100); do
    [ -s "$want" ] && break
    sleep 0.1
  done
  [ "$("$PROBE" "$want" | head -n 1)" = "800x600 baseline" ] || e2e_fail "no 800x600 snapshot at $want"
  e2e_key q q
  e2e_wait_exit 30
  [ "$EXIT_STATUS" = 0 ] || e2e_fail "the installed game ended with $EXIT_STATUS"
  grep -E "Error|ERROR|^vexbolt:" "$ERR" && e2e_fail "errors at start-up"
  grep -q "^Building display list for resources/calm.3ds" "$OUT" || e2e_fail "the data folder's calm.level was not played"
  [ -e "$ELSEWHERE/snapshot.jpg" ] && e2e_fail "a snapshot landed in the folder the game was started from"
  rm -f "$want"
}

# A player who cannot write the installed data, as with the package. Root writes anywhere, so then
# the game runs as nobody.
if [ "$(id -u)" = 0 ]; then
  command -v setpriv >/dev/null || e2e_skip "setpriv is not installed"
  chmod 755 "$E2E_DIR"
  chmod -R a+rX "$PREFIX"  # whatever the umask: installed files are for every user
  chown nobody "$PLAYER_HOME"
  GAME=$E2E_DIR/as-player
  printf '#!/bin/sh\nexec setpriv --reuid=nobody --regid=nogroup --clear-groups %s "$@"\n' "$PREFIX/bin/vexbolt" >"$GAME"
  chmod 755 "$GAME"
else
  chmod -R a-w "$DATA"
  trap 'chmod -R u+w "$DATA"; e2e_cleanup' EXIT
fi
play_and_snap "$PLAYER_HOME/Pictures/snapshot.jpg"

# The prefix's owner: the data folder takes the snapshot, named by its full path.
chmod -R u+w "$DATA"
GAME=$PREFIX/bin/vexbolt
play_and_snap "$DATA/snapshot.jpg"
echo "PASS"
