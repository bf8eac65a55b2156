#!/usr/bin/env bash
# Installs the Debian packages that building and testing need. Idempotent:
# when everything is present it only checks and returns. Every package a
# test uses is named here, also where another package only recommends it
# (the install leaves recommendations out): libsasl2-modules holds Cyrus
# SASL's DIGEST-MD5, CRAM-MD5 and PLAIN for sasl-sample-server, procps the
# sysctl of the network-namespace tests.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  zlib1g-dev libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  openssl libssl-dev gnutls-bin faketime
  socat iperf3 iproute2 traceroute
  tftpd-hpa tftp-hpa atftp curl
  rapidjson-dev libsimdjson-dev python3
  python3-cryptography python3-cryptography-vectors
  ca-certificates libnss3-tools
  libgmp-dev libsodium-dev
  nkf idn2
  libexpat1-dev
  libxml2-dev libxml2-utils libpugixml-dev
  libnghttp2-dev python3-hpack python3-h2 python3-websockets libboost-dev
  gobjc gnustep-make libgnustep-base-dev
  sharutils python3-yenc
  libgmime-3.0-dev
  argon2 libargon2-dev python3-bcrypt python3-pycryptodome
  openssh-client putty-tools python3-jwcrypto
  iputils-ping tshark chrony openbsd-inetd
  python3-ntlm-auth python3-impacket sasl2-bin libsasl2-modules procps
  krb5-user krb5-config libkrb5-dev
  libkrb5-26-heimdal libhdb9-heimdal libkadm5srv8-heimdal libkadm5clnt7-heimdal libkafs0-heimdal
  libotp0-heimdal libsl0-heimdal libedit2
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Heimdal's ktutil is a keytab peer of the Kerberos tests. Its package
# conflicts with MIT's krb5-user, so its program is unpacked beside the
# installed Heimdal libraries instead of being installed.
heimdal_dir=/opt/velquor-peers/heimdal
install_heimdal_ktutil() {
  [ -x "$heimdal_dir/usr/bin/ktutil.heimdal" ] && return 0
  local tmp
  tmp=$(mktemp -d)
  (cd "$tmp" && apt-get download heimdal-clients >/dev/null)
  $sudo mkdir -p "$heimdal_dir"
  $sudo dpkg-deb -x "$tmp"/heimdal-clients_*.deb "$heimdal_dir"
  rm -rf "$tmp"
}

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
if [ ${#missing[@]} -eq 0 ]; then
  install_heimdal_ktutil
  exit 0
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# chrony and openbsd-inetd are peers the tests start themselves: their
# services must not start on installation (a time daemon would reach out).
policy=/usr/sbin/policy-rc.d
made_policy=""
if [ ! -e "$policy" ]; then
  printf '#!/bin/sh\nexit 101\n' | $sudo tee "$policy" >/dev/null
  $sudo chmod 755 "$policy"
  made_policy=1
fi
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
[ -n "$made_policy" ] && $sudo rm -f "$policy"
install_heimdal_ktutil
exit 0
