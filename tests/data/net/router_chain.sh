#!/bin/sh
# A chain of three routers in network namespaces, for the traceroute tests:
#
#   PREFIX-h --- PREFIX-r1 --- PREFIX-r2 --- PREFIX-r3 --- PREFIX-d
#   198.18.1.1  .1.2 | .2.1   .2.2 | .3.1   .3.2 | .4.1   198.18.4.2
#   2001:db8:1::1 ...                                      2001:db8:4::2
#
# r3 has an unreachable route to 203.0.113.0/24 and 2001:db8:99::/64. ICMP
# rate limits are off in every namespace, so that back-to-back traces all
# get their answers. Nothing is routed out of the namespaces.
#
#   router_chain.sh up PREFIX      builds it (and PREFIX-h's hosts file)
#   router_chain.sh down PREFIX    removes it
#   router_chain.sh silent PREFIX on|off   r2 stops (or resumes) sending
#                                  its own ICMP messages towards the host
set -eu
cmd=$1
p=$2

in_ns() { n=$1; shift; ip netns exec "$p-$n" "$@"; }

case "$cmd" in
up)
  for n in h r1 r2 r3 d; do
    ip netns add "$p-$n"
    in_ns $n ip link set lo up
    in_ns $n sysctl -qw net.ipv4.icmp_ratelimit=0 net.ipv6.icmp.ratelimit=0
  done
  for r in r1 r2 r3; do
    in_ns $r sysctl -qw net.ipv4.ip_forward=1 net.ipv6.conf.all.forwarding=1
  done
  # link i joins left and right: left gets .1 / ::1, right .2 / ::2
  link() {
    i=$1 left=$2 right=$3
    ip link add "vq$i-a" netns "$p-$left" type veth peer name "vq$i-b" netns "$p-$right"
    in_ns $left ip addr add "198.18.$i.1/24" dev "vq$i-a"
    in_ns $right ip addr add "198.18.$i.2/24" dev "vq$i-b"
    in_ns $left ip -6 addr add "2001:db8:$i::1/64" dev "vq$i-a" nodad
    in_ns $right ip -6 addr add "2001:db8:$i::2/64" dev "vq$i-b" nodad
    in_ns $left ip link set "vq$i-a" up
    in_ns $right ip link set "vq$i-b" up
  }
  link 1 h r1
  link 2 r1 r2
  link 3 r2 r3
  link 4 r3 d
  # Towards the destination: each namespace's default route is the next one.
  in_ns h ip route add default via 198.18.1.2
  in_ns r1 ip route add default via 198.18.2.2
  in_ns r2 ip route add default via 198.18.3.2
  in_ns h ip -6 route add default via 2001:db8:1::2
  in_ns r1 ip -6 route add default via 2001:db8:2::2
  in_ns r2 ip -6 route add default via 2001:db8:3::2
  # Back towards the host.
  in_ns r2 ip route add 198.18.1.0/24 via 198.18.2.1
  in_ns r3 ip route add 198.18.0.0/16 via 198.18.3.1
  in_ns d ip route add default via 198.18.4.1
  in_ns r2 ip -6 route add 2001:db8:1::/64 via 2001:db8:2::1
  in_ns r3 ip -6 route add 2001:db8::/32 via 2001:db8:3::1
  in_ns d ip -6 route add default via 2001:db8:4::1
  in_ns r3 ip route add unreachable 203.0.113.0/24
  in_ns r3 ip -6 route add unreachable 2001:db8:99::/64
  # Names for the host's lookups; r2 has none. The resolver asks the
  # host's own loopback, where no server listens, so lookups stay inside.
  mkdir -p "/etc/netns/$p-h"
  printf '127.0.0.1 localhost\n198.18.1.2 r1.chain.test\n198.18.3.2 r3.chain.test\n198.18.4.2 dest.chain.test\n' \
    > "/etc/netns/$p-h/hosts"
  printf 'nameserver 127.0.0.1\noptions timeout:1 attempts:1\n' > "/etc/netns/$p-h/resolv.conf"
  # IPv6 neighbours take a moment: wait (a few seconds at most) until the
  # destination answers.
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    if in_ns h traceroute -6 -I -n -q 1 -w 1 -m 4 2001:db8:4::2 2>/dev/null | grep -q '^ 4  2001:db8:4::2'; then
      break
    fi
  done
  ;;
silent)
  # Packets r2 makes itself (iif lo) find no route back to the host.
  if [ "$3" = on ]; then
    in_ns r2 ip route add unreachable 198.18.1.0/24 table 41
    in_ns r2 ip -6 route add unreachable 2001:db8:1::/64 table 41
    in_ns r2 ip rule add iif lo lookup 41 pref 41
    in_ns r2 ip -6 rule add iif lo lookup 41 pref 41
  else
    in_ns r2 ip rule del pref 41
    in_ns r2 ip -6 rule del pref 41
    in_ns r2 ip route flush table 41
    in_ns r2 ip -6 route flush table 41
  fi
  ;;
down)
  for n in h r1 r2 r3 d; do ip netns del "$p-$n" 2>/dev/null || true; done
  rm -f "/etc/netns/$p-h/hosts" "/etc/netns/$p-h/resolv.conf"
  rmdir "/etc/netns/$p-h" 2>/dev/null || true
  ;;
esac
