#!/usr/bin/env bash
# Recording and playback. A short match on an arena without robots is played live with xdotool (keys, pointer and buttons reach
# the game through the toolkit) and recorded; --play and --timedemo replay it to the hash the
# recorded match ended with. The committed long fight replays to its hashes as a timedemo. Bad
# recordings (another arena or bomb model among them) are refused with one line and status 2
# before any window opens.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/replay_lib.sh"

SHOTS=$E2E_DIR/shots
mkdir -p "$SHOTS"
differing() {
  /usr/bin/compare -metric AE -fuzz 25% "$1[$3]" "$2[$3]" null: 2>&1 | cut -d' ' -f1 || true
}
AMMO_AREA=70x28+538+564   # the ammunition number of the weapon panel
VIEW=800x380+0+0          # the arena above the HUD panels
# fresh_snapshot DEST: "c" saves the last drawn picture, which may predate the input sent just
# before; the second snapshot shows its effect.
fresh_snapshot() { e2e_snapshot "$1" && e2e_snapshot "$1"; }

# press_until_ammo_changes BUTTON SHOT WHAT: clicks BUTTON until the ammunition shown differs from
# SHOT's, looking at several fresh pictures after each click before clicking again: a throw waits
# for its cooldown on the match clock, a busy machine draws late, and a second click that came
# too soon would throw twice or switch back. The last picture is left in $SHOTS/after.jpg.
press_until_ammo_changes() {
  local click look
  for click in $(seq 1 10); do
    e2e_click "$1"
    for look in 1 2 3 4; do
      fresh_snapshot "$SHOTS/after.jpg"
      [ "$(differing "$2" "$SHOTS/after.jpg" $AMMO_AREA)" -gt 12 ] && return 0
    done
  done
  e2e_fail "$3"
}

# ---- A live match, recorded --------------------------------------------------------------------------
# On the arena without robots: nothing ends the match before its steps are through. The look
# settings go into the recording: playback without them must still turn the same way.
e2e_calm_level
e2e_start --record short.vxr --mouse-sensitivity 1.5 --invert-mouse calm.level
e2e_screen_settled "$SHOTS/menu.png"
e2e_key Down Up Return z    # the arrows, Enter and a key of the match reach the game
fresh_snapshot "$SHOTS/ahead.jpg"
e2e_move 150 0
fresh_snapshot "$SHOTS/turned.jpg"
turned=$(differing "$SHOTS/ahead.jpg" "$SHOTS/turned.jpg" $VIEW)
[ "$turned" -gt 10000 ] || e2e_fail "turning by a radian hardly changed the view ($turned pixels)"
press_until_ammo_changes 1 "$SHOTS/turned.jpg" "the left button threw nothing"
cp "$SHOTS/after.jpg" "$SHOTS/thrown.jpg"
press_until_ammo_changes 3 "$SHOTS/thrown.jpg" "the right button did not switch to dynamite"
cp "$SHOTS/after.jpg" "$SHOTS/dynamite.jpg"
press_until_ammo_changes 1 "$SHOTS/dynamite.jpg" "the left button threw no dynamite"
e2e_keydown w
fresh_snapshot "$SHOTS/moving.jpg"
e2e_keyup w
e2e_end_recorded_match
recorded=$(printed_hashes "$OUT")
grep "^Match summary:" "$OUT" | grep -Eq ": 0 kills, [0-9]+ pickups, 1 pipe bombs and 1 dynamite thrown, died after" ||
  e2e_fail "the recorded match is not the one played: $(grep "^Match summary:" "$OUT")"
echo "recorded match: $recorded"

# ---- Played back at its pace, and as a timedemo ------------------------------------------------------
mv "$OUT" "$E2E_DIR/record.out"
# The recording holds the snapshot keys pressed above: played back they save no picture.
rm -f "$WORK/snapshot.jpg"
e2e_start --play short.vxr
e2e_wait_exit 120
[ "$EXIT_STATUS" = 0 ] || e2e_fail "--play ended with status $EXIT_STATUS"
[ "$(printed_hashes "$OUT")" = "$recorded" ] || e2e_fail "--play ended with hash $(printed_hashes "$OUT"), recorded $recorded"
[ ! -e "$WORK/snapshot.jpg" ] && ! grep -q "Saving screen snapshot" "$ERR" ||
  e2e_fail "--play saved the recording's snapshots"

(cd "$WORK" && "$GAME" --timedemo short.vxr >"$OUT" 2>"$ERR") || e2e_fail "--timedemo ended with status $?"
[ "$(printed_hashes "$OUT")" = "$recorded" ] || e2e_fail "--timedemo ended with hash $(printed_hashes "$OUT"), recorded $recorded"
grep -Eq "^Timedemo: [1-9][0-9]* frames, [0-9.]+ s, [0-9.]+ fps, frame time median [0-9.]+ ms, 99th percentile [0-9.]+ ms, worst [0-9.]+ ms$" "$OUT" ||
  e2e_fail "no timedemo line: $(grep Timedemo "$OUT")"
(cd "$WORK" && "$GAME" --timedemo short.vxr --timedemo-json 2>/dev/null) | grep "^{" |
  python3 -c 'import json, sys; d = json.loads(sys.stdin.read()); assert d["frames"] > 0 and d["fps"] > 0 and d["worst_ms"] >= d["p99_ms"] >= d["median_ms"] > 0, d' ||
  e2e_fail "--timedemo-json did not print the figures as one JSON object"
echo "--play and --timedemo: $recorded"

# ---- A network match's recording, played on one machine -----------------------------------------------
# Made from the live recording's header (its level and checksum) and its generator state: two
# players, recorded on the guest's side; the host idles, the guest flies, turns and throws. Each
# tick is a timed frame; the timedemo and --play end it with the same hash, which appended as the
# match's hash makes the recording one that replays to it.
python3 - "$WORK/short.vxr" "$WORK/net.vxr" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
at = 7 + data[6] + 8
sizes = {"M": 126, "K": 1, "U": 1, "S": 4, "P": 8, "B": 2, "R": 8, "F": 4, "T": 4, "H": 8, "L": 5}
while chr(data[at]) != "M":
    at += 1 + sizes[chr(data[at])]
out = bytearray(data[:7 + data[6] + 8])
out += b"N" + bytes([2, 1, 4]) + b"host" + bytes([5]) + b"guest" + data[at + 1:at + 127]
out += bytes([0, 1]) + struct.pack("<HI", 10, 300)  # co-op; the limits as the host's defaults
out += bytes([0])  # no bots
for tick in range(240):
    guest_held = 1 if tick < 120 else 4
    guest_actions = 16 if tick in (30, 150) else (8 if tick == 100 else 0)
    out += b"I" + struct.pack("<I", tick)
    out += struct.pack("<BBff", 0, 0, 0.0, 0.0)
    out += struct.pack("<BBff", guest_held, guest_actions, 0.005 * tick, -0.2)
open(sys.argv[2], "wb").write(out)
PY
(cd "$WORK" && "$GAME" --timedemo net.vxr >"$OUT" 2>"$ERR") || e2e_fail "--timedemo net.vxr ended with status $?"
network=$(printed_hashes "$OUT")
[ -n "$network" ] || e2e_fail "--timedemo net.vxr printed no match hash: $(cat "$OUT" "$ERR")"
grep -q "^Timedemo: 240 frames," "$OUT" || e2e_fail "the network match's 240 ticks were not its frames: $(grep Timedemo "$OUT")"
python3 -c 'import struct, sys; open(sys.argv[1], "ab").write(b"H" + struct.pack("<Q", int(sys.argv[2], 16)))' \
  "$WORK/net.vxr" "$network"
started=$(date +%s%N)
e2e_start --play net.vxr
# Played back, the match is drawn tick by tick as the guest saw it: not the menu (told by a corner
# away from its spinning dynamite), with the HUD's two panels (their blue borders and labels, which
# the menu lacks), and a view that moves as the guest flies and turns.
e2e_screen "$SHOTS/net-early.png"
sleep 1
e2e_screen "$SHOTS/net-later.png"
[ "$(differing "$SHOTS/menu.png" "$SHOTS/net-early.png" 300x200+480+0)" -gt 10000 ] ||
  e2e_fail "--play net.vxr shows the menu's picture"
hud_blue() {
  /usr/bin/convert "$1" -crop "$2" +repage -fx '(b - r > 0.2 && g > 0.4) ? 1 : 0' -format '%[fx:mean]' info:
}
for panel in 290x190+510+410 350x90+0+512; do
  share=$(hud_blue "$SHOTS/net-later.png" $panel)
  awk -v s="$share" 'BEGIN { exit !(s > 0.03) }' || e2e_fail "--play net.vxr shows no HUD panel in $panel (share $share)"
done
moved=$(/usr/bin/compare -metric AE -fuzz 10% "$SHOTS/net-early.png[$VIEW]" "$SHOTS/net-later.png[$VIEW]" null: 2>&1 |
  cut -d' ' -f1 || true)
[ "$moved" -gt 5000 ] || e2e_fail "--play net.vxr shows a picture that does not change ($moved pixels)"
e2e_wait_exit 60
elapsed_ms=$((($(date +%s%N) - started) / 1000000))
[ "$EXIT_STATUS" = 0 ] || e2e_fail "--play net.vxr ended with status $EXIT_STATUS: $(cat "$ERR")"
[ "$(printed_hashes "$OUT")" = "$network" ] || e2e_fail "--play net.vxr ended with hash $(printed_hashes "$OUT"), the timedemo with $network"
# 240 ticks of 1/60 s: at their pace, not as fast as they can be drawn.
[ "$elapsed_ms" -ge 3900 ] || e2e_fail "--play net.vxr took $elapsed_ms ms for 4 s of ticks"
echo "network match: $network"

# ---- The committed long fight ----------------------------------------------------------------------
cp "$RECORDINGS/fight.vxr" "$WORK/fight.vxr"
status=0
(cd "$WORK" && "$GAME" --timedemo fight.vxr >"$OUT" 2>"$ERR") || status=$?
expect_hashes fight.vxr "$OUT" "$ERR"
[ "$status" = 0 ] || e2e_fail "--timedemo fight.vxr ended with status $status"
grep "^Timedemo:" "$OUT"

# ---- Bad recordings: one line, status 2, no window (no display either) -------------------------------
size=$(stat -c %s "$WORK/short.vxr")
head -c $((size - 1)) "$WORK/short.vxr" >"$WORK/truncated.vxr"    # the last record is "q": 2 bytes
{ head -c 4 "$WORK/short.vxr"; printf '\x07\x00'; tail -c +7 "$WORK/short.vxr"; } >"$WORK/version.vxr"
head -c 3000 /dev/urandom >"$WORK/garbage.vxr"
mkdir -p "$WORK/other"
cp -r "$WORK/resources" "$WORK/calm.level" "$WORK/short.vxr" "$WORK/other/"
printf '\0' >>"$WORK/other/resources/calm.3ds"
# The dynamite model sizes the dynamite's collision box: another one is another match.
mkdir -p "$WORK/bomb"
cp -r "$WORK/resources" "$WORK/calm.level" "$WORK/short.vxr" "$WORK/bomb/"
printf '\0' >>"$WORK/bomb/resources/dynamite.3ds"
while IFS='|' read -r dir file reason; do
  status=0
  (cd "$WORK/$dir" && env -u DISPLAY "$GAME" --play "$file" >"$OUT" 2>"$ERR") || status=$?
  [ "$status" = 2 ] || e2e_fail "$file in $dir: status $status, not 2"
  [ "$(wc -l <"$ERR")" = 1 ] && [ ! -s "$OUT" ] || e2e_fail "$file in $dir: not one line: $(cat "$OUT" "$ERR")"
  grep -q "^Recording $file: $reason" "$ERR" || e2e_fail "$file in $dir: $(cat "$ERR")"
done <<'CASES'
.|missing.vxr|cannot open the file
.|truncated.vxr|truncated record at byte
.|version.vxr|recording version 7, this program plays versions 1 to 6
.|garbage.vxr|not a Vexbolt recording
other|short.vxr|the arena of calm.level or a bomb model differs from the ones it was recorded with
bomb|short.vxr|the arena of calm.level or a bomb model differs from the ones it was recorded with
CASES
echo "PASS"
