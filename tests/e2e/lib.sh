# Shared steps of the end-to-end tests: the real program in a real window under an X server of the
# test's own, driven with xdotool. Source it from a test script called as
#   script.sh VEXBOLT_BINARY RUN_FOLDER BUILD_FOLDER
# It sets GAME, RUN_DIR, BUILD_DIR, E2E_DIR (a temporary folder, removed at exit), WORK (a fresh copy
# of the run folder, the game's working directory), OUT and ERR (the game's console output).
set -euo pipefail

GAME=$1
RUN_DIR=$2
BUILD_DIR=$3
E2E_DIR=$(mktemp -d /tmp/vexbolt-e2e.XXXXXX)
WORK=$E2E_DIR/run
OUT=$E2E_DIR/stdout.log
ERR=$E2E_DIR/stderr.log
GAME_PID=
WID=
EXIT_STATUS=
source "$(dirname "${BASH_SOURCE[0]}")/../../tools/xvfb.sh"

e2e_cleanup() {
  if [ -n "$GAME_PID" ] && kill -0 "$GAME_PID" 2>/dev/null; then
    kill "$GAME_PID" 2>/dev/null || true
    wait "$GAME_PID" 2>/dev/null || true
  fi
  xvfb_stop
  if [ -n "${E2E_KEEP:-}" ]; then echo "kept $E2E_DIR"; else rm -rf "$E2E_DIR"; fi
}
trap e2e_cleanup EXIT

# Exit code 77 marks a skipped test for ctest.
e2e_skip() {
  echo "SKIP: $*"
  exit 77
}

e2e_fail() {
  echo "FAIL: $*" >&2
  if [ -f "$OUT" ]; then echo "--- game stdout (last lines)" >&2; tail -n 20 "$OUT" >&2; fi
  if [ -f "$ERR" ]; then echo "--- game stderr (last lines)" >&2; tail -n 20 "$ERR" >&2; fi
  exit 1
}

command -v Xvfb >/dev/null || e2e_skip "Xvfb is not installed (xvfb)"
command -v xdotool >/dev/null || e2e_skip "xdotool is not installed"
# Tests run side by side and find their windows by title: each sees only its own.
xvfb_start || e2e_fail "Xvfb did not start"
[ -d "$RUN_DIR" ] || e2e_skip "run folder $RUN_DIR is missing (build target run_folder)"
mkdir -p "$WORK"
cp -r "$RUN_DIR"/. "$WORK"/
# A snapshot left in the run folder by someone playing there is not this test's.
rm -f "$WORK/snapshot.jpg"

# e2e_calm_level: writes "calm.level" into $WORK, the sample arena without its waypoints, so that
# a match there has no robots (they need three waypoints) for tests that must not be killed.
# Renaming the markers keeps every length in the file.
e2e_calm_level() {
  perl -pe 's/WP(\d\d)\0/Xq$1\0/g' "$WORK/resources/arena.3ds" >"$WORK/resources/calm.3ds"
  echo "resources/calm.3ds" >"$WORK/calm.level"
}

# e2e_start [ARGS...]: starts the game in $WORK and waits until its window is mapped and drawn.
e2e_start() {
  (cd "$WORK" && exec "$GAME" "$@" >"$OUT" 2>"$ERR") &
  GAME_PID=$!
  local i
  for i in $(seq 1 200); do
    WID=$(xdotool search --onlyvisible --name '^Vexbolt$' 2>/dev/null | head -n 1 || true)
    [ -n "$WID" ] && break
    kill -0 "$GAME_PID" 2>/dev/null || e2e_fail "the game ended before its window appeared"
    sleep 0.1
  done
  [ -n "$WID" ] || e2e_fail "no window titled Vexbolt appeared"
  # --sync waits for the focus to arrive, which without a window manager may never be reported.
  timeout 5 xdotool windowfocus --sync "$WID" 2>/dev/null || xdotool windowfocus "$WID"
  sleep 0.5
}

# e2e_key KEY...: presses and releases each key (xdotool key names: Return, Escape, Up, q, ...).
e2e_key() {
  local k
  for k in "$@"; do
    xdotool key --delay 60 "$k"
    sleep 0.15
  done
}

e2e_keydown() { xdotool keydown "$1"; }
e2e_keyup() { xdotool keyup "$1"; }

# e2e_click BUTTON: 1 left, 2 middle, 3 right, at the pointer's current place.
e2e_click() {
  xdotool click "$1"
  sleep 0.15
}

# e2e_move DX DY: moves the pointer by this much from the window centre.
e2e_move() {
  eval "$(xdotool getwindowgeometry --shell "$WID")"
  xdotool mousemove --window "$WID" $((WIDTH / 2 + $1)) $((HEIGHT / 2 + $2))
  sleep 0.15
}

# e2e_wait_line FILE REGEX [SECONDS]: waits until a line of FILE matches the extended regex.
e2e_wait_line() {
  local file=$1 regex=$2 seconds=${3:-10} i
  for i in $(seq 1 $((seconds * 10))); do
    grep -Eq -- "$regex" "$file" 2>/dev/null && return 0
    sleep 0.1
  done
  e2e_fail "no line matching '$regex' in $(basename "$file") after ${seconds}s"
}

# e2e_wait_exit [SECONDS]: waits for the game to end and sets EXIT_STATUS.
e2e_wait_exit() {
  local seconds=${1:-10} i
  for i in $(seq 1 $((seconds * 10))); do
    if ! kill -0 "$GAME_PID" 2>/dev/null; then
      EXIT_STATUS=0
      wait "$GAME_PID" || EXIT_STATUS=$?
      GAME_PID=
      return 0
    fi
    sleep 0.1
  done
  e2e_fail "the game did not end within ${seconds}s"
}

# e2e_expect_running: fails when the game has ended.
e2e_expect_running() {
  kill -0 "$GAME_PID" 2>/dev/null || e2e_fail "the game ended unexpectedly"
}

snapshot_messages() { grep -c "Saving screen snapshot" "$ERR" || true; }

# e2e_try_snapshot DEST: presses "c" and copies the new snapshot.jpg to DEST; returns 1 when the
# key takes no snapshot: at once when the end screen shows (the key only works in a match), else
# after a generous wait (a frame can take long on a loaded machine).
e2e_try_snapshot() {
  local before i
  before=$(snapshot_messages)
  rm -f "$WORK/snapshot.jpg"
  xdotool key c
  for i in $(seq 1 200); do
    [ "$(snapshot_messages)" -gt "$before" ] && break
    if [ "$i" = 200 ]; then
      echo "NOTE: no snapshot within 20 s of pressing c in a match ($(date +%T))" >&2
      return 1
    fi
    if [ $((i % 10)) = 0 ] && e2e_end_showing; then return 1; fi
    sleep 0.1
  done
  for i in $(seq 1 200); do
    if [ -s "$WORK/snapshot.jpg" ]; then
      sleep 0.2
      cp "$WORK/snapshot.jpg" "$1"
      return 0
    fi
    sleep 0.1
  done
  e2e_fail "the snapshot message came but no snapshot.jpg"
}

# e2e_snapshot DEST: presses "c" in a match and copies the new snapshot.jpg to DEST.
e2e_snapshot() {
  e2e_try_snapshot "$1" || e2e_fail "no snapshot after pressing c"
}

# e2e_screen DEST.png: the window's picture as the X server shows it.
e2e_screen() {
  # Bounded: a grab of a window that the X server is busy redrawing must not hang the test.
  timeout 20 import -window "$WID" "$1"
}

# e2e_screen_settled FILE: a grab of the window once two grabs 0.2 s apart agree, so that a reference
# picture taken soon after the start is the menu's finished frame even when a busy machine paints it
# late (bounded: after 10 s the last grab stands).
e2e_screen_settled() {
  local i
  e2e_screen "$1"
  for i in $(seq 1 50); do
    sleep 0.2
    e2e_screen "$E2E_DIR/settling.png"
    [ "$(/usr/bin/compare -metric AE "$1" "$E2E_DIR/settling.png" null: 2>&1 || true)" = 0 ] && return 0
    mv "$E2E_DIR/settling.png" "$1"
  done
}

# e2e_end_showing: the window shows an end screen: a match alone its big red title, where a match
# shows the arena and the menu its orange one; a network match its table over a night sky whose
# top rows are all of one dark blue, where a match's are the arena's or the clear colour's pure blue.
e2e_end_showing() {
  e2e_screen "$E2E_DIR/now.png"
  [ "$(/usr/bin/convert "$E2E_DIR/now.png" -crop 600x80+100+90 +repage \
      -format '%[fx:mean.r > 0.4 && mean.g < 0.3 && mean.b < 0.2]' info:)" = 1 ] ||
    [ "$(/usr/bin/convert "$E2E_DIR/now.png" -crop 0x4+0+0 +repage \
      -format '%[fx:mean.r < 0.08 && mean.g < 0.11 && mean.b > 0.14 && mean.b < 0.24 && standard_deviation < 0.03]' info:)" = 1 ]
}

# e2e_read_screen DEST [AREA]: the words of the window's picture, or of that area of it (an
# ImageMagick crop: "100%x30%+0+0" is the top 30 %), as tesseract reads them, light on dark turned
# dark on light, into DEST.txt; the picture is kept as DEST.png. Tesseract takes the game's font's
# narrow spaces for none at times, and reads "1" as "I" or "l" and "0" as "O".
e2e_read_screen() {
  e2e_screen "$1.png"
  /usr/bin/convert "$1.png" ${2:+-crop "$2" +repage} -colorspace Gray -negate "$1-ocr.png"
  tesseract "$1-ocr.png" "$1" --psm 11 >/dev/null 2>&1 || e2e_fail "tesseract could not read $1.png"
}

# e2e_wait_end_screen [SECONDS]: waits until the end screen shows (a death takes effect at the next
# frame, which may be slow in a busy match).
e2e_wait_end_screen() {
  # Timed on the clock, not by rounds: on a busy machine each look at the window is slow. A
  # played-back end screen shows only as long as it was recorded, so the looks follow closely.
  local seconds=${1:-30}
  local deadline=$((SECONDS + seconds))
  while [ "$SECONDS" -lt "$deadline" ]; do
    e2e_end_showing && return 0
    [ -z "$GAME_PID" ] || kill -0 "$GAME_PID" 2>/dev/null || e2e_fail "the game ended before its end screen was seen"
    sleep 0.1
  done
  ps -o etime=,time=,stat= -p "$GAME_PID" | sed 's/^/game process (elapsed, cpu, state): /' >&2 || true
  e2e_fail "the end screen did not come within ${seconds}s"
}

# e2e_wait_for SECONDS WHAT COMMAND...: runs COMMAND every 0.2 s until it succeeds, while the game
# runs; fails saying WHAT did not come within SECONDS.
e2e_wait_for() {
  local seconds=$1 what=$2 deadline
  shift 2
  # Bounded on the clock: on a busy machine one round (a window grab and a compare) can take
  # longer than its pause.
  deadline=$((SECONDS + seconds))
  while [ "$SECONDS" -lt "$deadline" ]; do
    "$@" && return 0
    e2e_expect_running
    sleep 0.2
  done
  e2e_fail "$what: not within ${seconds}s"
}

# e2e_region_same REF.png WxH+X+Y: the window shows now what REF shows in that area. The window's
# picture is left in $E2E_DIR/now.png.
e2e_region_same() {
  e2e_screen "$E2E_DIR/now.png"
  /usr/bin/convert "$1" -crop "$2" +repage "$E2E_DIR/region-ref.png"
  /usr/bin/convert "$E2E_DIR/now.png" -crop "$2" +repage "$E2E_DIR/region-now.png"
  [ "$(/usr/bin/compare -metric AE "$E2E_DIR/region-ref.png" "$E2E_DIR/region-now.png" null: 2>&1 || true)" = 0 ]
}
e2e_region_differs() { ! e2e_region_same "$@"; }

# e2e_pixel IMAGE X Y: prints the colour at (X, Y) from the top left as "R,G,B" (0..255).
e2e_pixel() {
  /usr/bin/convert "$1" -format '%[fx:int(255*p{'"$2"','"$3"'}.r)],%[fx:int(255*p{'"$2"','"$3"'}.g)],%[fx:int(255*p{'"$2"','"$3"'}.b)]' info:
}

# e2e_compile_own_arena TOOL OWN_FOLDER: compiles a small arena, "Back Alley", with TOOL and no
# OUTDIR, which puts it in the player's own folder OWN_FOLDER (alley.level).
e2e_compile_own_arena() {
  cat >"$E2E_DIR/alley.arena" <<'ARENA'
name = Back Alley
light A = 0.6 0.5 0.4
plan:
##########
#s..w...w#
#...A....#
#.w....c.#
##########
ARENA
  "$1" "$E2E_DIR/alley.arena" >/dev/null || e2e_fail "vexbolt-arena without OUTDIR failed"
  [ -f "$2/alley.level" ] || e2e_fail "the own arena is not in $2"
}

# e2e_end_recorded_match: ends the match under way with "p" (the player dies), waits for its hash
# and the end screen, returns to the menu and quits; the game must end with status 0.
e2e_end_recorded_match() {
  e2e_key p
  e2e_wait_line "$OUT" "^Match hash:" 30
  e2e_wait_end_screen 30
  e2e_key Return q
  e2e_wait_exit 30
  [ "$EXIT_STATUS" = 0 ] || e2e_fail "the recording game ended with status $EXIT_STATUS"
}
