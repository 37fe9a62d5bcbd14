#!/usr/bin/env bash
# Discovery across real interfaces: a responder and a listener in two network namespaces whose
# veth ends meet on a bridge in a third, so the listener's query reaches the responder only as a
# broadcast on the bridged network. Needs root and `ip netns`; skips (status 77) elsewhere.
#   discovery_netns.sh DISCOVERY_PROBE
set -u
probe=$1
skip() { echo "SKIP: $*"; exit 77; }
[ "$(id -u)" = 0 ] || skip "not root: network namespaces cannot be made"
command -v ip >/dev/null || skip "no ip command"
tag=vxd$$
host=$tag-h guest=$tag-g bridge=$tag-b
cleanup() { for ns in "$host" "$guest" "$bridge"; do ip netns del "$ns" 2>/dev/null; done; }
trap cleanup EXIT
ip netns add "$bridge" 2>/dev/null || skip "ip netns add is refused here"
ip netns add "$host" && ip netns add "$guest" || { echo "FAIL: could not make the namespaces"; exit 1; }
set -e
ip -n "$bridge" link add br0 type bridge
ip -n "$bridge" link set br0 up
for side in host guest; do
  ns=${!side}
  ip link add "$tag${side:0:1}0" netns "$ns" type veth peer name "$tag${side:0:1}1" netns "$bridge"
  ip -n "$bridge" link set "$tag${side:0:1}1" master br0 up
  ip -n "$ns" link set lo up
  ip -n "$ns" link set "$tag${side:0:1}0" name eth0
  ip -n "$ns" link set eth0 up
done
ip -n "$host" addr add 10.77.0.1/24 broadcast 10.77.0.255 dev eth0
ip -n "$guest" addr add 10.77.0.2/24 broadcast 10.77.0.255 dev eth0
set +e
port=29518
ip netns exec "$host" "$probe" respond "$port" 4 >"/tmp/$tag-responder.out" &
responder=$!
sleep 0.3
found=$(ip netns exec "$guest" "$probe" listen "$port" 3)
status=$?
wait "$responder"
echo "listener: $found"
echo "responder: $(cat "/tmp/$tag-responder.out")"
rm -f "/tmp/$tag-responder.out"
[ $status = 0 ] || { echo "FAIL: the listener found no game across the bridge"; exit 1; }
case "$found" in
  "found 10.77.0.1 29517 Probe Sample "*) echo "PASS: found the host at 10.77.0.1 by broadcast" ;;
  *) echo "FAIL: unexpected line: $found"; exit 1 ;;
esac
