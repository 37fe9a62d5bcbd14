#!/usr/bin/env bash
# The menu sound heard in the real game: OpenAL Soft records the mix into a wave file, which must be
# silent before the first arrow key in the menu and sound after it.
source "$(dirname "$0")/lib.sh"

PROBE=$BUILD_DIR/tests/wav_probe
[ -x "$PROBE" ] || e2e_skip "wav_probe is not built"
MIX=$E2E_DIR/mix.wav
printf '[wave]\nfile=%s\n' "$MIX" >"$E2E_DIR/alsoft.conf"
export ALSOFT_DRIVERS=wave ALSOFT_CONF=$E2E_DIR/alsoft.conf

# Until the generated sounds are there, a test tone stands in for the menu sound.
mkdir -p "$WORK/sounds"
[ -f "$WORK/sounds/Bounce2.wav" ] || "$PROBE" tone "$WORK/sounds/Bounce2.wav" 0.3

# peak_field FIELD [START END]: one figure of the probe's report on the mix.
peak_field() {
  local field=$1
  shift
  "$PROBE" peak "$MIX" "$@" | awk -v f="$field" '{ for (i = 1; i < NF; ++i) if ($i == f) print $(i + 1) }'
}
louder_than() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }

e2e_start sample.level
e2e_wait_line "$OUT" "^Loading menu sound\.\.\.$"
grep -q "no audio device" "$ERR" && e2e_fail "the wave back end was not used"
sleep 1
[ -s "$MIX" ] || e2e_fail "no mix recorded in $MIX"
before=$(peak_field seconds)
[ "$(peak_field peak)" = 0.000000 ] || e2e_fail "the menu is not silent before any key: $("$PROBE" peak "$MIX")"

e2e_key Down
sleep 1
after=$(peak_field peak "$before" 1000)
louder_than "$after" 0.01 || e2e_fail "no sound after the arrow key (peak $after from ${before}s)"
[ "$(peak_field peak 0 "$before")" = 0.000000 ] || e2e_fail "sound before the arrow key"

e2e_key q
e2e_wait_exit
[ "$EXIT_STATUS" = 0 ] || e2e_fail "q in the menu ended with $EXIT_STATUS"
echo "PASS (peak $after after the arrow key)"
