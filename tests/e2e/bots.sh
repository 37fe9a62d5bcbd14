#!/usr/bin/env bash
# A player alone against three bots: Start in the menu plays a versus match with them on the fixed
# frame clock to its end screen, recorded; the recording names its bots and plays back to the same
# hash with --play, --timedemo and the sync test, frame by frame and eight frames at a time.
source "$(dirname "$0")/lib.sh"

e2e_start --record bots.vxr --fixed-frame-ms 16 --bots 3 --bot-skill hard --mode versus --robots off \
  --time-limit 12 --score-limit 2 sample.level
e2e_key Return
e2e_wait_line "$OUT" "^Versus: .* wins$" 120
e2e_wait_line "$OUT" "^Match hash:" 30
e2e_screen "$E2E_DIR/end.png"
e2e_key Return q
e2e_wait_exit 30
[ "$EXIT_STATUS" = 0 ] || e2e_fail "the recording game ended with status $EXIT_STATUS"
grep -q "^Versus: Bot \(Ada\|Max\|Ivo\)" "$OUT" || e2e_fail "no bot took part in the match: $(grep '^Versus:' "$OUT" | head -n 5)"
recorded=$(sed -n 's/^Match hash: //p' "$OUT")
[ "$(echo "$recorded" | wc -l)" = 1 ] || e2e_fail "one match was recorded, hashes: $recorded"
echo "recorded: $(grep '^Versus: .* wins$' "$OUT"), hash $recorded"

# replayed MODE ARGS...: plays the recording back and checks its status and its one hash.
replayed() {
  local what=$1 status=0
  shift
  (cd "$WORK" && "$GAME" "$@" >"$OUT.$what" 2>"$ERR.$what") || status=$?
  [ "$status" = 0 ] || e2e_fail "$what ended with status $status: $(head -n 5 "$ERR.$what")"
  got=$(sed -n 's/^Match hash: //p' "$OUT.$what" | head -n 1)
  [ "$got" = "$recorded" ] || e2e_fail "$what replayed to hash '$got', recorded '$recorded'"
}
replayed timedemo --timedemo bots.vxr
replayed play --play bots.vxr
for k in 1 8; do
  replayed "synctest$k" --synctest bots.vxr --synctest-frames "$k"
  grep -qE "^sync test: [0-9]+ frames, K = $k, every frame the same$" "$OUT.synctest$k" ||
    e2e_fail "--synctest-frames $k printed no summary"
done
echo "PASS"
