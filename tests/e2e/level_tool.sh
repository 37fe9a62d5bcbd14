#!/usr/bin/env bash
# vexbolt-level on the run folder's arena, on an arena without waypoints or lights, and on
# levels that cannot be loaded; with a GL window when there is a display and without one.
# Called as: level_tool.sh VEXBOLT_BINARY RUN_FOLDER BUILD_FOLDER
set -euo pipefail

RUN_DIR=$(realpath -m "$2")
TOOL=$(realpath -m "$3/tools/level/vexbolt-level")
[ -x "$TOOL" ] || { echo "SKIP: $TOOL is not built"; exit 77; }
[ -f "$RUN_DIR/sample.level" ] || { echo "SKIP: run folder $RUN_DIR is missing"; exit 77; }
WORK=$(mktemp -d /tmp/vexbolt-level-tool.XXXXXX)
source "$(dirname "$0")/hold_display.sh"
trap 'e2e_release_display; rm -rf "$WORK"' EXIT
if [ -n "${DISPLAY:-}" ] && command -v xprop >/dev/null; then
  e2e_hold_display "$WORK/display-holder.log" || { cat "$WORK/display-holder.log" >&2; exit 1; }
fi
cp -r "$RUN_DIR"/. "$WORK"/
cd "$WORK"

fail() {
  echo "FAIL: $*" >&2
  [ -f out.txt ] && cat out.txt >&2
  exit 1
}

# The game's own arena, read without and (when there is a display) with a GL context.
modes=(no-gl)
[ -n "${DISPLAY:-}" ] && modes+=(gl)
for mode in "${modes[@]}"; do
  if [ "$mode" = no-gl ]; then run=(env -u DISPLAY "$TOOL"); else run=("$TOOL"); fi
  "${run[@]}" sample.level map.png >out.txt 2>err.txt || fail "$mode: sample.level exits $?"
  grep -q '^\*\*\*\*\*$' out.txt || fail "$mode: no light banner"
  waypoints=$(sed -n 's/^Waypoints: \([0-9]*\)$/\1/p' out.txt)
  [ -n "$waypoints" ] && [ "$waypoints" -ge 3 ] || fail "$mode: waypoints '$waypoints'"
  grep -qx "Robots: $((waypoints / 3))" out.txt || fail "$mode: robots are not waypoints / 3"
  grep -qx "Pickup cap: $((waypoints / 3))" out.txt || fail "$mode: pickup cap is not waypoints / 3"
  grep -q '^Triangles: [1-9]' out.txt || fail "$mode: no triangles"
  [ "$(head -c 8 map.png | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$mode: map.png is no PNG"
  rm -f map.png
done

# An entity model as the arena: loads, but spoils a match.
echo "resources/healthcross.3ds" >cross.level
env -u DISPLAY "$TOOL" cross.level >out.txt 2>&1 || fail "cross.level exits $?"
grep -q 'warning: fewer than 3 waypoints' out.txt || fail "no warning about waypoints"
grep -q 'warning: no lights' out.txt || fail "no warning about lights"
grep -qx 'Robots: 0' out.txt || fail "robots on a level without waypoints"

# Levels that cannot be loaded, and a bad command line.
: >empty.level
echo "resources/absent.3ds" >absent.level
printf '%0300d\n' 0 >long.level
for level in missing.level empty.level absent.level long.level; do
  set +e
  env -u DISPLAY "$TOOL" "$level" >out.txt 2>&1
  status=$?
  set -e
  [ "$status" -ne 0 ] || fail "$level exits 0"
done
env -u DISPLAY "$TOOL" empty.level >out.txt 2>&1 || true
grep -qx "Error reading level file" out.txt || fail "empty.level message"
set +e
env -u DISPLAY "$TOOL" >/dev/null 2>&1
[ $? -eq 2 ] || fail "no arguments is not a usage error"
set -e
echo PASS
