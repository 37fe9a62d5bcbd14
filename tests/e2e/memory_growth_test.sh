#!/usr/bin/env bash
# The long match's memory judge on sample series (resident sizes in kB after each match): steps
# of the allocator pass, a steady leak fails.
set -euo pipefail
source "$(dirname "$0")/memory_growth.sh"

failures=0
# expect VERDICT WHAT LIMIT SAMPLE...: the judge passes (pass) or fails (fail) on the series.
expect() {
  local want=$1 what=$2 got=pass line
  shift 2
  line=$(memory_growth_judge "$@") || got=fail
  if [ "$got" = "$want" ]; then echo "ok: $what: $line"; else echo "FAIL: $what: $got, want $want: $line"; failures=$((failures + 1)); fi
}

expect pass "one allocator step in five matches" 1024 121892 121920 121920 125004 125004
expect pass "the same step, judged finely" 128 121892 121920 121920 125004 125004 125004 125004 125004
expect pass "two steps and small wobbles" 128 118000 121000 121004 121000 124100 124100 124108 124100 124240 124240
expect pass "no growth at all" 128 120000 121000 121000 121000 121000 121000
expect pass "memory given back" 128 120000 125000 124000 123900 123900 123800 123800
expect fail "a texture of 256 kB kept per match" 128 120000 121000 121256 121512 121768 122024 122280 122536
expect fail "a leak that shows in most matches only" 128 120000 121000 121300 121300 121640 121900 121900 122200 122480
expect fail "a leak of a megabyte per match, with one step" 1024 120000 121000 122100 123150 126300 127350 128400
expect fail "too few matches to judge" 1024 120000 121000 121000
[ "$failures" = 0 ] || exit 1
echo "PASS"
