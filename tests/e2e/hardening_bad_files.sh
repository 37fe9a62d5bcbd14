#!/usr/bin/env bash
# Bad data files under the running game: each case prints its message and then either runs on
# (the window answers keys and "q" ends with status 0) or, for a broken HUD sheet, ends with 1.
source "$(dirname "$0")/lib.sh"

# A fresh copy of the run folder for each case.
fresh_work() {
  rm -rf "$WORK" && mkdir -p "$WORK" && cp -r "$RUN_DIR"/. "$WORK"/
}

# Garbage of the given size in place of a file (a header-less, random-looking body).
garble() {
  head -c "$2" /dev/urandom >"$1"
}

# The game must run on: start a match, leave it, quit from the menu with status 0.
expect_plays_on() {
  local what=$1
  e2e_expect_running
  e2e_key Return
  sleep 1
  e2e_expect_running
  e2e_key Escape
  sleep 0.3
  e2e_key q
  e2e_wait_exit 15
  [ "$EXIT_STATUS" = 0 ] || e2e_fail "$what: ended with status $EXIT_STATUS instead of 0 after q"
  grep -q "ERROR: AddressSanitizer\|runtime error:" "$ERR" && e2e_fail "$what: sanitizer report"
  echo "ok: $what"
}

# 1. The arena's 3DS file cut off in the middle.
fresh_work
size=$(stat -c %s "$WORK/resources/arena.3ds")
truncate -s $((size / 2)) "$WORK/resources/arena.3ds"
e2e_start sample.level
expect_plays_on "truncated arena"

# 2. An arena material texture that is not a TIFF: the model's build stops with its line.
fresh_work
garble "$WORK/textures/concrete.tif" 3000
e2e_start sample.level
e2e_wait_line "$ERR" "^Error loading texture textures/concrete.tif$"
expect_plays_on "corrupt material texture"

# 3. A TIFF whose image data is cut off: a valid header with missing strips.
fresh_work
size=$(stat -c %s "$WORK/textures/floor_tiles.tif")
head -c 200 "$WORK/textures/floor_tiles.tif" >"$E2E_DIR/cut.tif"
cp "$E2E_DIR/cut.tif" "$WORK/textures/floor_tiles.tif"
e2e_start sample.level
e2e_wait_line "$ERR" "textures/floor_tiles.tif"
expect_plays_on "truncated material texture ($size bytes cut to 200)"

# 4. A corrupt sound: the bank's line, then silence for that sample.
fresh_work
garble "$WORK/sounds/beep.wav" 2000
e2e_start sample.level
e2e_wait_line "$OUT" "^Failed to load sound$"
expect_plays_on "corrupt sound"

# 5. A level naming an arena that does not exist: an empty arena.
fresh_work
echo "resources/missing.3ds" >"$WORK/missing.level"
e2e_start missing.level
expect_plays_on "level naming a missing file"

# 6. An empty level file: the level's line, and the game still starts.
fresh_work
: >"$WORK/empty.level"
e2e_start empty.level
e2e_wait_line "$ERR" "^Error reading level file$"
expect_plays_on "empty level file"

# 7. An arena whose material names a texture outside "textures/" (same length, so every chunk
#    length stays right): refused without opening it.
fresh_work
grep -q "concrete.tif" "$WORK/resources/arena.3ds" || e2e_skip "the arena names no concrete.tif"
perl -pi -e 's{concrete\.tif}{../crete.tif}g' "$WORK/resources/arena.3ds"
printf 'II*\0' >"$WORK/crete.tif"
e2e_start sample.level
e2e_wait_line "$ERR" "^Error loading texture textures/\.\./crete\.tif$"
grep -q "loading TIFF texture: textures/../crete.tif" "$ERR" && e2e_fail "the escaping name was opened"
expect_plays_on "texture name leaving textures/"

# 8. A HUD sheet that is not a TIFF ends the program with status 1 and a clear line.
fresh_work
garble "$WORK/textures/512ui.tif" 5000
status=0
(cd "$WORK" && exec timeout 60 "$GAME" sample.level >"$OUT" 2>"$ERR") || status=$?
[ "$status" = 1 ] || e2e_fail "corrupt HUD sheet: status $status instead of 1"
grep -q "textures/512ui.tif" "$ERR" || e2e_fail "corrupt HUD sheet: no line naming textures/512ui.tif"
grep -q "ERROR: AddressSanitizer\|runtime error:" "$ERR" && e2e_fail "corrupt HUD sheet: sanitizer report"
echo "ok: corrupt HUD sheet ($(grep 512ui "$ERR" | tail -n 1))"
echo "PASS"
