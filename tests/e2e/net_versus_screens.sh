#!/bin/bash
# What two players see of a versus match over loopback, read back from their windows. The time
# limit is over at once with the lead shared, so the match plays on in sudden death, each line
# showing its score, its shared first place and no time left; the guest's p then leaves the host
# ahead alone, who wins: its end screen says "You win", the guest's "Hosta wins", each over the
# table of both players with the prompt inside.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/net_lib.sh"
command -v tesseract >/dev/null || e2e_skip "tesseract is not installed (tesseract-ocr)"

XDG_CONFIG_HOME=$E2E_DIR/host-config net_host --mode versus --robots off --time-limit 1
net_start guest --join "127.0.0.1:$NET_PORT" --name Gina
net_start_match

# words_read FILE AREA REGEX...: the words of that area of the current window (all of it when
# empty), read into FILE.txt, match each extended regex.
words_read() {
  local file=$1 area=$2 regex
  shift 2
  e2e_read_screen "$file" "$area"
  for regex in "$@"; do
    grep -Eq -- "$regex" "$file.txt" || return 1
  done
}

# expect_screen ROLE NAME AREA WHAT REGEX...: that area of the role's window shows them all within
# 90 s (a loaded machine draws and ticks slowly, and each reading takes a while); its last reading
# is $E2E_DIR/ROLE-NAME.
expect_screen() {
  local role=$1 file=$E2E_DIR/$1-$2 area=$3 what=$4 deadline=$((SECONDS + 90))
  shift 4
  net_focus "$role"
  until words_read "$file" "$area" "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || e2e_fail "$what: not all of $* within 90 s; read last: $(tr '\n' ' ' <"$file.txt")"
    e2e_expect_running
    sleep 0.5
  done
}

# The scores' lines and the notices, at the top of the window, clear of the arena's busy walls.
for role in host guest; do
  expect_screen "$role" play 100%x30%+0+0 "the $role's line in sudden death" "Score ?[0O]" "[1Il]st ?of ?2" "[0O]:[0O][0O]" \
    "Sudden ?death"
done

net_focus guest
e2e_key p
for role in host guest; do
  e2e_wait_line "$E2E_DIR/$role.out" "^Versus: Hosta wins$" 30
  net_focus "$role"
  e2e_wait_end_screen 30
done
expect_screen host end "" "the host's end screen" "You ?win" "Player" "Score" "Kills" "Deaths" "Ping" "Hosta" "Gina" \
  "Press ?Enter ?to ?continue"
expect_screen guest end "" "the guest's end screen" "Hosta ?wins" "Player" "Score" "Kills" "Deaths" "Ping" "Hosta" \
  "Gina" "Press ?Enter ?to ?continue"
grep -q "GAME OVER" "$E2E_DIR/host-end.txt" && e2e_fail "the versus end screen says GAME OVER"
net_quit host guest
echo PASS
