#!/usr/bin/env bash
# Plays the sample arena as a player would, match after match, for VEXBOLT_LONG_MATCH_SECONDS
# (60 by default; set 600 or more for a soak run) and at least VEXBOLT_LONG_MATCH_MATCHES matches
# (8 by default): moving, looking, throwing, switching weapons, hovering, dying with "p" and
# restarting with Enter. Checks that the game never ends, that its memory does not grow from one
# match to the next, and that Mesa reports no GL error (MESA_DEBUG=1 makes Mesa print every error
# the game's GL calls raise on the error stream).
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/memory_growth.sh"

duration=${VEXBOLT_LONG_MATCH_SECONDS:-60}
least_matches=${VEXBOLT_LONG_MATCH_MATCHES:-8}
# Growth of the resident size of the typical match allowed (memory_growth.sh): a kept texture of
# 256 kB per match is well above it, the usual wobble of a few pages well below.
growth_limit_kb=${VEXBOLT_LONG_MATCH_GROWTH_KB:-128}
export MESA_DEBUG=1

rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$GAME_PID/status"; }

# One stretch of play of STEPS steps: moving, turning and throwing, about 1.3 s a step.
play_round() {
  local moves=(w a s d) turn=(-200 -80 0 80 200) i
  for i in $(seq 1 "$1"); do
    e2e_keydown "${moves[$((RANDOM % 4))]}"
    e2e_move "${turn[$((RANDOM % 5))]}" $((RANDOM % 120 - 60))
    e2e_click 1
    e2e_move 0 0
    e2e_click 3
    e2e_key "$((RANDOM % 2 + 1))"
    e2e_click 1
    sleep 0.3
    e2e_keyup "${moves[0]}"; e2e_keyup "${moves[1]}"; e2e_keyup "${moves[2]}"; e2e_keyup "${moves[3]}"
    e2e_expect_running
  done
}

e2e_start sample.level
start=$SECONDS
matches=0
samples=()
while [ $((SECONDS - start)) -lt "$duration" ] || [ "$matches" -lt "$least_matches" ]; do
  e2e_key Return        # menu -> a new match
  sleep 0.5
  play_round 2
  e2e_key z
  play_round 2
  e2e_key p             # health to 0: the end screen follows
  e2e_wait_end_screen 30
  e2e_key Return        # end screen -> menu
  sleep 0.5
  matches=$((matches + 1))
  samples+=("$(rss_kb)")
done
e2e_expect_running
{ grep -E "Mesa: User error|GL_INVALID|GL_OUT_OF_MEMORY|GL_STACK_" "$ERR" || true; } | sort | uniq -c | head -n 20 \
  >"$E2E_DIR/gl-errors"
grep -q "ERROR: AddressSanitizer\|runtime error:" "$ERR" && e2e_fail "sanitizer report"
e2e_key q
e2e_wait_exit 20
[ "$EXIT_STATUS" = 0 ] || e2e_fail "q in the menu ended with $EXIT_STATUS after $matches matches"

echo "played $matches matches in $((SECONDS - start)) s; VmRSS after each (kB): ${samples[*]}"
if [ -s "$E2E_DIR/gl-errors" ]; then
  cat "$E2E_DIR/gl-errors"
  e2e_fail "Mesa reported GL errors"
fi
echo "no GL errors reported"

if memory_not_judged "$GAME"; then
  echo "sanitizer build: memory growth not judged"
else
  verdict=$(memory_growth_judge "$growth_limit_kb" "${samples[@]}") || e2e_fail "memory grows: $verdict"
  echo "$verdict"
fi
echo "PASS"
