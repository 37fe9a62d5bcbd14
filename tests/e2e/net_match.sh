#!/bin/bash
# Two game processes play one scripted match over loopback (with NET_RELAY=1 through the lossy,
# late relay): the guest flies and throws, the host throws and then idles. Both print the same
# match hash, both show the end screen, and each side's recording replays to that hash.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/net_lib.sh"

net_host --record "$E2E_DIR/host.vxr"
join_port=$NET_PORT
if [ -n "${NET_RELAY:-}" ]; then
  join_port=$((NET_PORT + 1))
  net_relay "$join_port" 22
fi
net_start guest --join "127.0.0.1:$join_port" --name Gina --record "$E2E_DIR/guest.vxr"
net_start_match

# The guest flies forward and throws both weapons; the host throws twice and then idles until the
# robots have it.
net_focus guest
e2e_keydown w
sleep 1.5
e2e_keyup w
e2e_move 60 -20
e2e_click 1
e2e_key 2
e2e_click 1
net_focus host
e2e_click 1
sleep 0.5
e2e_click 1

# Each side's recording replays on one machine to the hash both peers printed.
net_end_and_replay 240 "at the match's end"
echo "PASS ($NET_HASH)"
