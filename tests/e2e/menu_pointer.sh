#!/bin/bash
# The menus answer the mouse: the pointer on an entry of the main menu or a row of Play together
# chooses it, a left click acts as Enter there. The lobby's panel then reads whole, by OCR, in the
# smallest window and in one of a full HD screen's size.
export XVFB_SCREEN=1920x1080x24  # room for the larger window
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/net_lib.sh"
command -v tesseract >/dev/null || e2e_skip "tesseract is not installed"

CHOSEN_FILL='rgb(51,33,13)'  # the chosen row's plate
# chosen_top: the top edge, in window pixels from the top, of the chosen row's plate; nothing when
# no plate of that colour runs across the window.
chosen_top() {
  local box
  e2e_screen "$E2E_DIR/now.png"
  box=$(/usr/bin/convert "$E2E_DIR/now.png" -fuzz 2% -fill white -opaque "$CHOSEN_FILL" -fill black +opaque white \
    -trim -format '%w %Y' info:)
  [ "${box% *}" -gt 600 ] && echo "${box#* }" | tr -d +
}
# point X Y: the pointer to (X, Y) of the window, from its top left.
point() {
  xdotool mousemove --window "$WID" "$1" "$2"
  sleep 0.4
}
# reads SCALE TEXT...: the window's picture, scaled by SCALE for the OCR's sake, reads each TEXT whole.
reads() {
  local scale=$1 text
  shift
  e2e_screen "$E2E_DIR/read.png"
  /usr/bin/convert "$E2E_DIR/read.png" -resize "$scale" "$E2E_DIR/read-scaled.png"
  tesseract "$E2E_DIR/read-scaled.png" - 2>/dev/null | tr -s ' \n' ' ' >"$E2E_DIR/read.txt"
  for text in "$@"; do
    grep -qF -- "$text" "$E2E_DIR/read.txt" || e2e_fail "'$text' not read on the screen; read: $(cat "$E2E_DIR/read.txt")"
  done
}

net_start player --port "$NET_PORT" --name Hosta
# The main menu's Play together plate (800 x 600 window; the picture's 1024 x 768 stretched over it).
point 230 298
e2e_click 1
[ -n "$(chosen_top)" ] || e2e_fail "a click on Play together did not open its screen"
host_top=$(chosen_top)
# Down the screen, past the note under Host a game: Join by address comes under the pointer.
point 400 $((host_top + 90))
join_top=$(chosen_top)
[ "$join_top" -gt "$host_top" ] || e2e_fail "the row under the pointer is not chosen ($join_top, was $host_top)"
point 400 $((host_top + 10))
[ "$(chosen_top)" = "$host_top" ] || e2e_fail "Host a game under the pointer is not chosen"
e2e_click 1
e2e_wait_line "$ERR" "^Network: hosting sample.level on port $NET_PORT$" 10

help="Enter starts the match for all, Escape closes the game"
xdotool windowsize "$WID" 640 480
sleep 0.5
reads 200% "$help" "How to join: port $NET_PORT"
xdotool windowsize "$WID" 1920 1080
sleep 0.5
reads 100% "$help" "How to join: port $NET_PORT"
e2e_key q
net_expect_exit player 0 10
echo "PASS"
