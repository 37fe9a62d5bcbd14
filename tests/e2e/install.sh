#!/usr/bin/env bash
# The installed game as a player meets it: `cmake --install` under a strict umask into a fresh
# prefix, a layout every user can read, exactly the generated data, the launcher started from a
# folder that has nothing to do with the game, the menu, a match, snapshots as new files in the
# pictures folder and none in the data folder, and quitting with status 0. First as a player who
# cannot write the installed data, then as the prefix's owner through a launcher made for an
# absolute program folder.
source "$(dirname "$0")/lib.sh"

command -v cmake >/dev/null || e2e_skip "cmake is not installed"
PROBE=$BUILD_DIR/tests/jpeg_probe
[ -x "$PROBE" ] || e2e_skip "jpeg_probe is not built"
PREFIX=$E2E_DIR/prefix
DATA=$PREFIX/share/vexbolt
# A player's own files in the run folder are theirs, not the package's.
STRAY_LEVEL=$RUN_DIR/my-own-$$.level
STRAY_TEXTURE=$RUN_DIR/textures/my-own-$$.tif
echo "resources/arena.3ds" >"$STRAY_LEVEL"
echo "not a texture" >"$STRAY_TEXTURE"
trap 'rm -f "$STRAY_LEVEL" "$STRAY_TEXTURE"; e2e_cleanup' EXIT
(umask 077 && cmake --install "$BUILD_DIR" --prefix "$PREFIX") >"$E2E_DIR/install.log" 2>&1 ||
  { cat "$E2E_DIR/install.log" >&2; e2e_fail "cmake --install failed"; }
rm -f "$STRAY_LEVEL" "$STRAY_TEXTURE"
for file in bin/vexbolt libexec/vexbolt/vexbolt share/vexbolt/sample.level share/vexbolt/resources/arena.3ds \
            share/vexbolt/textures/splashscreen.tif share/vexbolt/sounds/Bounce2.wav \
            share/applications/vexbolt.desktop share/icons/hicolor/48x48/apps/vexbolt.png \
            share/icons/hicolor/128x128/apps/vexbolt.png share/icons/hicolor/256x256/apps/vexbolt.png \
            share/man/man6/vexbolt.6 share/doc/vexbolt/README.md share/doc/vexbolt/LICENSE; do
  [ -s "$PREFIX/$file" ] || e2e_fail "the install left out $file"
done
unreadable=$(find "$PREFIX" -mindepth 1 \( -type d ! -perm 755 \) -o \( -type f ! -perm -444 \))
[ -z "$unreadable" ] || e2e_fail "under umask 077 the install left these unreadable to players: $unreadable"
[ -z "$(find "$DATA" -name 'my-own-*')" ] || e2e_fail "a player's own files in the run folder were installed"
for size in 48 128 256; do
  [ "$(convert "$PREFIX/share/icons/hicolor/${size}x$size/apps/vexbolt.png" -format '%m %wx%h' info:)" = \
    "PNG ${size}x$size" ] || e2e_fail "the $size icon is no ${size}x$size PNG"
done
grep -rq "$(cd "$BUILD_DIR" && pwd)" "$PREFIX/bin/vexbolt" && e2e_fail "the launcher names the build folder"
# The recording flags and the test clock are documented where a player looks: --help, and the
# man page's roff.
help=$("$PREFIX/bin/vexbolt" --help)
for row in '--record FILE|.BI \-\-record " FILE"' '--play FILE|.BI \-\-play " FILE"' \
           '--timedemo FILE|.BI \-\-timedemo " FILE"' '--timedemo-json|.B \-\-timedemo\-json' \
           '--synctest FILE|.BI \-\-synctest " FILE"' '--synctest-frames K|.BI \-\-synctest\-frames " K"' \
           '--fixed-frame-ms N|.BI \-\-fixed\-frame\-ms " N"'; do
  grep -qF -- "${row%%|*}" <<<"$help" || e2e_fail "--help does not list ${row%%|*}"
  grep -qxF -- "${row#*|}" "$PREFIX/share/man/man6/vexbolt.6" || e2e_fail "the man page does not list ${row%%|*}"
done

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
# The display's authority stays found when HOME changes (a desktop session keeps it in ~).
[ -z "${XAUTHORITY:-}" ] && [ -f "$HOME/.Xauthority" ] && export XAUTHORITY=$HOME/.Xauthority
export HOME=$PLAYER_HOME
unset XDG_PICTURES_DIR XDG_CONFIG_HOME

# menu_showing: the window shows the menu, its orange title across the top.
menu_showing() {
  e2e_screen "$E2E_DIR/now.png"
  [ "$(convert "$E2E_DIR/now.png" -crop 600x80+100+90 +repage \
      -format '%[fx:mean.r > 0.35 && mean.g > 0.2 && mean.b < 0.3]' info:)" = 1 ]
}

# A snapshot's console line: a new name, at the local time, in the pictures folder.
snapshot_line() { echo "^Saving screen snapshot to: $1/vexbolt-[0-9]{8}-[0-9]{6}(-[0-9]+)?\.jpg\$"; }

# play_and_snap PICTURES: starts the installed game, sees the menu, starts a match, presses "c"
# twice, expects two new 800x600 snapshots in PICTURES and nothing in the data folder or where the
# game was started, and quits.
play_and_snap() {
  local pictures=$1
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
  # freeglut's repeat filter reads the key's state when it handles a release: should the game handle
  # the first release while the second press is down (a busy machine), it takes the pair for a
  # repeat and drops the press. So a press that shows no line in 5 s is pressed again; every line
  # must still name a file of its own.
  local press tries
  for press in 1 2; do
    for tries in 1 2 3 4 5 6; do
      xdotool key c
      for i in $(seq 1 50); do
        [ "$(grep -cE "$(snapshot_line "$pictures")" "$ERR")" -ge "$press" ] && break 2
        sleep 0.1
      done
      [ "$tries" = 6 ] && e2e_fail "no snapshot line $press naming a new file in $pictures after 30 s"
    done
    sleep 0.3
  done
  local file
  for file in $(grep -E "$(snapshot_line "$pictures")" "$ERR" | sed 's/^Saving screen snapshot to: //'); do
    for i in $(seq 1 100); do
      [ -s "$file" ] && break
      sleep 0.1
    done
    [ "$("$PROBE" "$file" | head -n 1)" = "800x600 baseline" ] || e2e_fail "no 800x600 snapshot at $file"
  done
  local lines
  lines=$(grep -cE "$(snapshot_line "$pictures")" "$ERR")
  [ "$(find "$pictures" -name 'vexbolt-*.jpg' | wc -l)" = "$lines" ] ||
    e2e_fail "$lines snapshot lines did not leave $lines pictures: $(ls "$pictures")"
  e2e_key q q
  e2e_wait_exit 30
  [ "$EXIT_STATUS" = 0 ] || e2e_fail "the installed game ended with $EXIT_STATUS"
  grep -E "Error|ERROR|^vexbolt:" "$ERR" && e2e_fail "errors at start-up"
  grep -q "^Building display list for resources/calm.3ds" "$OUT" || e2e_fail "the data folder's calm.level was not played"
  [ -z "$(find "$DATA" "$ELSEWHERE" -name '*.jpg*')" ] || e2e_fail "a snapshot landed in the data folder or where the game started"
}

# A player who cannot write the installed data, as with the package. Root writes anywhere, so then
# the game runs as nobody, with the X display's authority handed over (xvfb-run's is root's own).
as_player=yes
if [ "$(id -u)" = 0 ]; then
  command -v setpriv >/dev/null || e2e_skip "setpriv is not installed"
  chmod 755 "$E2E_DIR"
  chown nobody "$PLAYER_HOME"
  GAME=$E2E_DIR/as-player
  handed=
  if [ -n "${XAUTHORITY:-}" ]; then
    # The one entry for this display, in a file of the player's own.
    handed=$E2E_DIR/player.xauth
    : >"$handed"
    xauth -f "$XAUTHORITY" extract - "$DISPLAY" 2>/dev/null | xauth -f "$handed" merge - 2>/dev/null || true
    chown nobody "$handed"
  fi
  printf '#!/bin/sh\n%sexec setpriv --reuid=nobody --regid=nogroup --clear-groups %s "$@"\n' \
    "${handed:+XAUTHORITY=$handed; export XAUTHORITY; }" "$PREFIX/bin/vexbolt" >"$GAME"
  chmod 755 "$GAME"
  if ! XAUTHORITY=$handed setpriv --reuid=nobody --regid=nogroup --clear-groups xdpyinfo >/dev/null 2>&1; then
    echo "SKIP (part): the X display's authority cannot be handed to nobody; the read-only player is not played"
    as_player=
  fi
else
  chmod -R a-w "$DATA"
  trap 'chmod -R u+w "$DATA"; e2e_cleanup' EXIT
fi
[ -z "$as_player" ] || play_and_snap "$PLAYER_HOME/Pictures"

# The prefix's owner, who could write the data folder: the snapshots still go to the pictures
# folder, here the one named in the user-dirs file. The launcher is made for a program folder given
# as an absolute path (as with -DCMAKE_INSTALL_LIBEXECDIR=/usr/lib/games), outside the prefix.
chmod -R u+w "$DATA"
GAMES=$E2E_DIR/games
mkdir -p "$GAMES/vexbolt"
cp "$PREFIX/libexec/vexbolt/vexbolt" "$GAMES/vexbolt/"
INSTALL_TOOLS=$(cd "$(dirname "$0")/../../tools/install" && pwd)
cmake -DCMAKE_INSTALL_PREFIX="$PREFIX" -DVEXBOLT_BIN_DEST=bin -DVEXBOLT_PROGRAM_DEST="$GAMES/vexbolt" \
      -DVEXBOLT_DATA_DEST=share/vexbolt -DVEXBOLT_LAUNCHER_TEMPLATE="$INSTALL_TOOLS/vexbolt.in" \
      -DVEXBOLT_LAUNCHER="$PREFIX/bin/vexbolt-games" -P "$INSTALL_TOOLS/launcher.cmake" ||
  e2e_fail "the launcher for an absolute program folder was not written"
chmod 755 "$PREFIX/bin/vexbolt-games"
rm "$PREFIX/libexec/vexbolt/vexbolt"  # only the absolute folder's program can start now
GAME=$PREFIX/bin/vexbolt-games
export XDG_CONFIG_HOME=$PLAYER_HOME/config
mkdir -p "$XDG_CONFIG_HOME"
printf '# written by xdg-user-dirs-update\nXDG_PICTURES_DIR="$HOME/Bilder"\n' >"$XDG_CONFIG_HOME/user-dirs.dirs"
play_and_snap "$PLAYER_HOME/Bilder"
echo "PASS"
