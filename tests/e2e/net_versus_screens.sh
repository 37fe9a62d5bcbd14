#!/bin/bash
# What two players see of a versus match over loopback, read back from their windows: during play
# the line of one's own score, rank and time left; after the guest's p the guest second at -1; at
# the time limit the host, ahead alone, wins: its end screen says "You ?win", the guest's
# "Hosta ?wins", each over the table of both players with the prompt.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/net_lib.sh"
command -v tesseract >/dev/null || e2e_skip "tesseract is not installed (tesseract-ocr)"

XDG_CONFIG_HOME=$E2E_DIR/host-config net_host --mode versus --robots off --time-limit 10
net_start guest --join "127.0.0.1:$NET_PORT" --name Gina
net_start_match

# expect_words FILE WHAT REGEX...: each extended regex matches the words read into FILE.txt.
expect_words() {
  local file=$1 what=$2 regex
  shift 2
  for regex in "$@"; do
    grep -Eq -- "$regex" "$file.txt" || e2e_fail "$what: no '$regex' among the words read: $(tr '\n' ' ' <"$file.txt")"
  done
}

net_focus host
e2e_read_screen "$E2E_DIR/host-play"
expect_words "$E2E_DIR/host-play" "the host's line during play" "Score ?[0O]" "[1Il]st ?of ?2" "[0O]:[0O1][0-9]"

net_focus guest
e2e_key p
e2e_wait_line "$E2E_DIR/guest.out" "^Versus: Gina got themselves$" 15
e2e_read_screen "$E2E_DIR/guest-play"
expect_words "$E2E_DIR/guest-play" "the guest's line after its p" "Score ?-[1Il]" "2nd ?of ?2" "Gina"

for role in host guest; do
  e2e_wait_line "$E2E_DIR/$role.out" "^Versus: Hosta wins$" 30
  net_focus "$role"
  e2e_wait_end_screen 30
  e2e_read_screen "$E2E_DIR/$role-end"
  expect_words "$E2E_DIR/$role-end" "the $role's end screen" "Player" "Score" "Kills" "Deaths" "Ping" \
    "Hosta" "Gina" "Press ?Enter ?to ?continue"
done
expect_words "$E2E_DIR/host-end" "the host's end screen" "You ?win"
expect_words "$E2E_DIR/guest-end" "the guest's end screen" "Hosta ?wins"
grep -q "GAME OVER" "$E2E_DIR/host-end.txt" && e2e_fail "the versus end screen says GAME OVER"
net_quit host guest
echo PASS
