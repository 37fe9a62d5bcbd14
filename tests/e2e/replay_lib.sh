# Shared steps for the scripts that play the committed recordings; source it after lib.sh.
RECORDINGS=$(cd "$(dirname "${BASH_SOURCE[0]}")/recordings" && pwd)

# recorded_hashes NAME: the match hashes the recording NAME replays to, space separated.
recorded_hashes() { awk -v n="$1" '$1 == n { $1 = ""; sub(/^ /, ""); print }' "$RECORDINGS/hashes"; }

# printed_hashes FILE: the match hashes a playback printed, space separated.
printed_hashes() { sed -n 's/^Match hash: //p' "$1" | tr '\n' ' ' | sed 's/ $//'; }

# stale NAME WHY: the one line that says a committed recording no longer replays, and fails.
stale() {
  echo "FAIL: recording $1 $2; if the game rules or the arena changed on purpose, remake it with tools/make-recordings.sh" >&2
  exit 1
}

# expect_hashes NAME STDOUT STDERR: the playback printed the recording's hashes.
expect_hashes() {
  local want got
  want=$(recorded_hashes "$1")
  got=$(printed_hashes "$2")
  [ -n "$want" ] || e2e_fail "no hashes for $1 in $RECORDINGS/hashes"
  grep -q "^Recording .*differs" "$3" && stale "$1" "was made on another arena"
  [ "$got" = "$want" ] || stale "$1" "no longer replays to its hashes (got '$got', recorded '$want')"
}
