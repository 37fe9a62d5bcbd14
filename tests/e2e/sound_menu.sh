#!/usr/bin/env bash
# The menu sound heard in the real game: OpenAL Soft records the mix into a wave file, which must be
# silent before the first arrow key in the menu and sound after it, softer with a lower volume
# setting and not at all when muted.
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
# mix_longer_than SECONDS: the recorded mix holds more than this much sound time.
mix_longer_than() { [ -s "$MIX" ] && louder_than "$(peak_field seconds)" "$1"; }

# arrow_peak [ARGS...]: starts the game with ARGS, checks that the menu is silent before any key,
# presses an arrow and prints the loudest sample after it.
arrow_peak() {
  rm -f "$MIX"
  e2e_start sample.level "$@"
  e2e_wait_line "$OUT" "^Loading menu sound\.\.\.$"
  grep -q "no audio device" "$ERR" && e2e_fail "the wave back end was not used"
  e2e_wait_for 20 "a second of recorded mix in $MIX" mix_longer_than 1
  local before
  before=$(peak_field seconds)
  [ "$(peak_field peak)" = 0.000000 ] || e2e_fail "the menu is not silent before any key: $("$PROBE" peak "$MIX")"
  e2e_key Down
  e2e_wait_for 20 "a second of mix after the arrow key" mix_longer_than "$(awk -v b="$before" 'BEGIN { print b + 1 }')"
  [ "$(peak_field peak 0 "$before")" = 0.000000 ] || e2e_fail "sound before the arrow key"
  e2e_key q
  e2e_wait_exit
  [ "$EXIT_STATUS" = 0 ] || e2e_fail "q in the menu ended with $EXIT_STATUS"
  peak_field peak "$before" 1000
}

after=$(arrow_peak)
louder_than "$after" 0.01 || e2e_fail "no sound after the arrow key (peak $after)"

# The volume setting scales the mix (25 % of full is 64/255 of the samples' level); --mute silences it.
quarter=$(arrow_peak --volume 25)
ratio=$(awk -v q="$quarter" -v f="$after" 'BEGIN { print q / f }')
louder_than "$ratio" 0.18 && louder_than 0.32 "$ratio" || e2e_fail "--volume 25 gives $ratio of the full peak"
muted=$(arrow_peak --mute)
[ "$muted" = 0.000000 ] || e2e_fail "--mute still sounds (peak $muted)"
echo "PASS (peak $after after the arrow key, $quarter at volume 25, silent when muted)"
