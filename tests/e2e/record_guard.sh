#!/usr/bin/env bash
# --record replaces only its own recordings. A level given to the wrong flag, any other file of the
# player's, a folder and the level being played are each refused with one line and status 2
# before any window opens (there is no display at all), and the file keeps every byte.
source "$(dirname "$0")/lib.sh"

cp "$WORK/sample.level" "$WORK/my.level"
echo "a note of the player's" >"$WORK/notes.txt"
mkdir -p "$WORK/folder"
cp "$WORK/sample.level" "$WORK/short"   # the level named without its suffix
while IFS='|' read -r file level reason; do
  before=$(cd "$WORK" && find "$file" -type f -exec md5sum {} + 2>/dev/null || true)
  status=0
  # shellcheck disable=SC2086 # $level is empty or one word
  (cd "$WORK" && env -u DISPLAY "$GAME" --record "$file" $level >"$OUT" 2>"$ERR") || status=$?
  [ "$status" = 2 ] || e2e_fail "--record $file $level: status $status, not 2"
  [ "$(wc -l <"$ERR")" = 1 ] && [ ! -s "$OUT" ] || e2e_fail "--record $file $level: not one line"
  grep -qx "Recording $file: $reason" "$ERR" || e2e_fail "--record $file $level: $(cat "$ERR")"
  after=$(cd "$WORK" && find "$file" -type f -exec md5sum {} + 2>/dev/null || true)
  [ "$before" = "$after" ] || e2e_fail "--record $file $level changed the file"
done <<'CASES'
my.level||exists and is not a Vexbolt recording; it is left as it is
notes.txt|my.level|exists and is not a Vexbolt recording; it is left as it is
folder||exists and is not a Vexbolt recording; it is left as it is
sample.level||is the level file; it is left as it is
short|short|is the level file; it is left as it is
CASES
cmp -s "$WORK/my.level" "$WORK/sample.level" || e2e_fail "my.level is no longer the level it was"
echo "PASS"
