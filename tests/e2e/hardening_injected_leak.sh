#!/usr/bin/env bash
# The long match's memory judge catches a real leak: told to (VEXBOLT_TEST_LEAK_PER_MATCH), the
# game keeps 256 kB more after each match, a texture's worth, and the long match, played for the
# fewest matches it judges, must fail on its memory and on nothing else.
source "$(dirname "$0")/memory_growth.sh"
# Nothing to catch where memory is not judged: skipped before anything is played.
memory_not_judged "$1" && { echo "SKIP: sanitizer build: memory growth not judged"; exit 77; }
log=$(mktemp /tmp/vexbolt-leak.XXXXXX)
trap 'rm -f "$log"' EXIT
status=0
VEXBOLT_TEST_LEAK_PER_MATCH=256 VEXBOLT_LONG_MATCH_SECONDS=0 VEXBOLT_LONG_MATCH_MATCHES=5 \
  bash "$(dirname "$0")/hardening_long_match.sh" "$@" >"$log" 2>&1 || status=$?
cat "$log"
[ "$status" = 77 ] && exit 77
[ "$status" = 1 ] || { echo "FAIL: the leaking game's long match ended with status $status, not 1"; exit 1; }
grep -q "^FAIL: memory grows: " "$log" || { echo "FAIL: the leaking game's long match failed, but not on its memory"; exit 1; }
echo "PASS: the judge caught the leak"
