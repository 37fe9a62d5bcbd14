# A home network in three network namespaces of the test's own, for the tests of play over the
# internet: a LAN with the host (192.168.77.20), a router (LAN side 192.168.77.1, outside
# 203.0.113.1) masquerading the LAN with nftables, and the outside (203.0.113.2 and .3, the guest
# and the STUN server the router asks for its own address). Source it after lib.sh and net_lib.sh;
# it skips (77) where namespaces cannot be made. ROUTER_LAN, ROUTER_NS and ROUTER_OUT name the
# namespaces; router_in NS makes the next games start in NS. Everything is removed at exit.

ROUTER_TOOLS=$(cd "$(dirname "${BASH_SOURCE[0]}")/../net" && pwd)
[ "$(id -u)" = 0 ] || e2e_skip "not root: network namespaces cannot be made"
for tool in ip nft python3 miniupnpd; do
  command -v "$tool" >/dev/null || [ -x "/usr/sbin/$tool" ] || e2e_skip "no $tool (tools/install-deps.sh installs it)"
done
ROUTER_TAG=vxi$$
ROUTER_LAN=$ROUTER_TAG-lan
ROUTER_NS=$ROUTER_TAG-rtr
ROUTER_OUT=$ROUTER_TAG-out
ROUTER_DIR=$E2E_DIR/router
ROUTER_PIDS=
ROUTER_LAN_HOST=192.168.77.20
ROUTER_PUBLIC=203.0.113.1
mkdir -p "$ROUTER_DIR"

router_down() {
  local pid ns
  for pid in $ROUTER_PIDS; do kill "$pid" 2>/dev/null || true; done
  for pid in $ROUTER_PIDS; do wait "$pid" 2>/dev/null || true; done
  for ns in "$ROUTER_LAN" "$ROUTER_NS" "$ROUTER_OUT"; do ip netns del "$ns" 2>/dev/null || true; done
}
# The games first (net_cleanup), then what runs in the namespaces and the namespaces themselves.
trap 'net_cleanup; router_down' EXIT

ip netns add "$ROUTER_NS" 2>/dev/null || e2e_skip "ip netns add is refused here"
ip netns add "$ROUTER_LAN" && ip netns add "$ROUTER_OUT" || e2e_fail "could not make the namespaces"
ip -n "$ROUTER_LAN" link add lan0 type veth peer name rl0 netns "$ROUTER_NS"
ip -n "$ROUTER_NS" link add ro0 type veth peer name out0 netns "$ROUTER_OUT"
for ns in "$ROUTER_LAN" "$ROUTER_NS" "$ROUTER_OUT"; do ip -n "$ns" link set lo up; done
ip -n "$ROUTER_LAN" addr add "$ROUTER_LAN_HOST/24" dev lan0
ip -n "$ROUTER_LAN" link set lan0 up
ip -n "$ROUTER_LAN" route add default via 192.168.77.1
ip -n "$ROUTER_NS" addr add 192.168.77.1/24 dev rl0
ip -n "$ROUTER_NS" addr add "$ROUTER_PUBLIC/24" dev ro0
ip -n "$ROUTER_NS" link set rl0 up
ip -n "$ROUTER_NS" link set ro0 up
ip -n "$ROUTER_OUT" addr add 203.0.113.2/24 dev out0
ip -n "$ROUTER_OUT" addr add 203.0.113.3/24 dev out0
ip -n "$ROUTER_OUT" link set out0 up
ip netns exec "$ROUTER_NS" sysctl -qw net.ipv4.ip_forward=1
# The chains miniupnpd fills (its default names), and the LAN masqueraded on the way out.
cat >"$ROUTER_DIR/rules.nft" <<'RULES'
table inet filter {
  chain forward { type filter hook forward priority 0; policy accept; jump miniupnpd; }
  chain miniupnpd { }
  chain prerouting { type nat hook prerouting priority -100; policy accept; jump prerouting_miniupnpd; }
  chain postrouting {
    type nat hook postrouting priority 100; policy accept;
    jump postrouting_miniupnpd
    oifname "ro0" ip saddr 192.168.77.0/24 masquerade
  }
  chain prerouting_miniupnpd { }
  chain postrouting_miniupnpd { }
}
RULES
ip netns exec "$ROUTER_NS" nft -f "$ROUTER_DIR/rules.nft" || e2e_skip "nftables cannot be set up here"
# A flow keeps its path for 30 s after a mapping changes: a few seconds here.
ip netns exec "$ROUTER_NS" sysctl -qw net.netfilter.nf_conntrack_udp_timeout=5 2>/dev/null || true

# router_run NS NAME COMMAND...: runs COMMAND in NS in the background, its output in
# $ROUTER_DIR/NAME.log, ended at exit.
router_run() {
  local ns=$1 name=$2
  shift 2
  ip netns exec "$ns" "$@" >"$ROUTER_DIR/$name.log" 2>&1 &
  ROUTER_PIDS="$ROUTER_PIDS $!"
}

# router_upnp UPNP NATPMP [LINE...]: miniupnpd on the LAN side with UPnP and NAT-PMP on or off
# (yes/no) and the config lines given, once it knows its public address by STUN.
router_upnp() {
  local upnp=$1 natpmp=$2 line
  shift 2
  router_run "$ROUTER_OUT" stun python3 "$ROUTER_TOOLS/stun_server.py" 203.0.113.2 203.0.113.3 3478 3479
  e2e_wait_line "$ROUTER_DIR/stun.log" "stun ready" 10
  {
    echo "ext_ifname=ro0"
    echo "listening_ip=rl0"
    echo "enable_upnp=$upnp"
    echo "enable_natpmp=$natpmp"
    echo "ext_perform_stun=yes"
    echo "ext_stun_host=203.0.113.2"
    echo "ext_stun_port=3478"
    echo "secure_mode=yes"
    echo "uuid=3c9ec93f-0b4c-4d2a-a7a1-6f6d2b1e0a55"
    echo "allow 1024-65535 192.168.77.0/24 1024-65535"
    echo "deny 0-65535 0.0.0.0/0 0-65535"
    for line in "$@"; do echo "$line"; done
  } >"$ROUTER_DIR/miniupnpd.conf"
  router_run "$ROUTER_NS" miniupnpd /usr/sbin/miniupnpd -d -f "$ROUTER_DIR/miniupnpd.conf" -P "$ROUTER_DIR/miniupnpd.pid"
  e2e_wait_line "$ROUTER_DIR/miniupnpd.log" "Port forwarding is now enabled" 10
}

# router_mappings: the router's forwarding rules for UDP, one a line (none: empty).
router_mappings() {
  ip netns exec "$ROUTER_NS" nft list chain inet filter prerouting_miniupnpd 2>/dev/null | grep -E "dnat" || true
}

# router_in NS: the games started next run in NS (their X client reaches the display through its
# file socket, as a namespace has its own abstract ones).
router_in() { NET_EXEC_PREFIX="ip netns exec $1"; }
