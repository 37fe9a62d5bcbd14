#!/usr/bin/env bash
# Plays the sample arena as a player would, match after match, for VEXBOLT_LONG_MATCH_SECONDS
# (60 by default; set 600 or more for a soak run): moving, looking, throwing, switching weapons,
# dying with "p" and restarting with Enter. Checks that the game never ends, that its memory does
# not grow from one match to the next, and that Mesa reports no GL error (MESA_DEBUG=1 makes
# Mesa print every error the game's GL calls raise on the error stream).
source "$(dirname "$0")/lib.sh"

duration=${VEXBOLT_LONG_MATCH_SECONDS:-60}
# Average growth of the resident size per match allowed once the first matches have warmed up:
# one match to the next varies by up to about 0.7 MB, so only a long run can judge finely (one
# GL texture left behind per match shows as about 0.45 MB per match there).
growth_limit_kb=${VEXBOLT_LONG_MATCH_GROWTH_KB:-}
export MESA_DEBUG=1

rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$GAME_PID/status"; }

# One stretch of play: a few seconds of moving, turning and throwing.
play_round() {
  local moves=(w a s d) turn=(-200 -80 0 80 200) i
  for i in 1 2 3 4; do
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
while [ $((SECONDS - start)) -lt "$duration" ] || [ "$matches" -lt 5 ]; do
  e2e_key Return        # menu -> a new match
  sleep 0.5
  play_round
  e2e_key z
  play_round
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

# The first two matches load textures and fill caches; after that a match must cost no memory.
# At least five matches are played, so the average is taken over three steps: one match to the
# next varies too much to judge on one.
# A sanitizer build keeps freed memory in quarantine, so its resident size says nothing here.
# (grep reads ldd's whole output: under pipefail a grep that stops early can fail the pipe.)
if grep -q libasan <<<"$(ldd "$GAME")"; then
  echo "sanitizer build: memory growth not judged"
else
  first=${samples[1]} last=${samples[-1]} count=$((${#samples[@]} - 2))
  growth=$(( (last - first) / (count > 0 ? count : 1) ))
  [ -n "$growth_limit_kb" ] || growth_limit_kb=$([ "$count" -ge 10 ] && echo 200 || echo 1024)
  echo "growth from match 2 to match $matches: $((last - first)) kB, $growth kB per match (limit $growth_limit_kb)"
  [ "$growth" -le "$growth_limit_kb" ] || e2e_fail "memory grows by $growth kB per match"
fi
echo "PASS"
