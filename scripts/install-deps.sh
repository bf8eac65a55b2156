#!/usr/bin/env bash
# Installs the Debian packages that building and testing need. Idempotent:
# when everything is present it only checks and returns. Every package a
# test uses is named here, also where another package only recommends it
# (the install leaves recommendations out): libsasl2-modules holds Cyrus
# SASL's DIGEST-MD5, CRAM-MD5 and PLAIN for sasl-sample-server,
# libsasl2-modules-gssapi-mit slapd's GSS-SPNEGO, procps the sysctl of the
# network-namespace tests, debootstrap the fresh root of CI (.ci/run).
#
# Every step is named: when one fails, the script ends at once with the
# step's name and its exit status, and exits nonzero.
set -euo pipefail

step=""
finish() {
  local status=$?
  [ -z "${made_policy:-}" ] || ${sudo:-} rm -f "$policy"
  [ "$status" -eq 0 ] || echo "install-deps.sh: failed: $step (exit status $status)" >&2
}
trap finish EXIT

packages=(
  build-essential cmake ninja-build ccache pkg-config
  zlib1g-dev libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  openssl libssl-dev gnutls-bin faketime golang-go testssl.sh sslscan bsdextrautils
  socat iperf3 iproute2 traceroute vde-switch vde-wirefilter
  dante-server microsocks tinyproxy ncat squid
  tftpd-hpa tftp-hpa atftp curl
  vsftpd libcurl4-openssl-dev
  rapidjson-dev libsimdjson-dev python3 python3-spyne
  python3-cryptography python3-cryptography-vectors
  ca-certificates libnss3-tools
  libgmp-dev libsodium-dev
  nkf idn2
  libexpat1-dev
  libxml2-dev libxml2-utils libpugixml-dev python3-feedparser shared-mime-info
  libnghttp2-dev nghttp2-server python3-hpack python3-h2 python3-websockets libboost-dev nodejs node-ws chromium
  python3-grpcio protobuf-compiler python3-protobuf libprotobuf-dev python3-werkzeug
  gobjc gnustep-make libgnustep-base-dev
  sharutils python3-yenc
  libgmime-3.0-dev mpack ripmime
  argon2 libargon2-dev python3-bcrypt python3-pycryptodome
  openssh-client openssh-server putty-tools python3-jwcrypto
  python3-jwt
  iputils-ping tshark wireshark-common chrony openbsd-inetd
  golang-go nginx libnginx-mod-http-dav-ext squid libcurl4-openssl-dev apache2 libapache2-mod-auth-gssapi
  python3-ntlm-auth python3-impacket sasl2-bin libsasl2-modules procps python3-aiosmtpd
  krb5-user krb5-config libkrb5-dev krb5-kdc krb5-admin-server krb5-gss-samples python3-gssapi faketime
  slapd ldap-utils libldap-dev libsasl2-modules-gssapi-mit prosody python3-slixmpp
  postfix dovecot-core dovecot-pop3d dovecot-imapd python3-pyftpdlib python3-openssl
  rsyslog rsyslog-gnutls bsdutils
  libnet-smpp-perl libosmocore-dev libsmpp34-dev
  bind9 bind9-dnsutils unbound python3-dnslib libldns-dev libc-ares-dev
  inetutils-telnetd rsh-redone-server rsh-client
  python3-botocore
  radicale xandikos python3-vobject python3-icalendar libical-dev
  cmark debootstrap git
)

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done

# Heimdal's ktutil, kadmin and KDC, syslog-ng and proftpd are peers whose
# packages conflict with installed ones (MIT's krb5-user and krb5-kdc,
# rsyslog, vsftpd), so their programs are unpacked under peers_root
# instead of being installed, and the tests start them with their own
# configuration and module paths. Each unpacked folder keeps the Depends
# fields of its packages in DEPENDS, and every package named there is
# installed, so an unpacked peer never misses a library. openssl and its
# libssl3 are unpacked as well: the tests' openssl s_server runs from the
# package's own files with the package's configuration, since a machine may
# ship an installed libssl or system configuration cut down (DHE suites
# removed, groups limited) that the TLS 1.2 DHE cases need.
peers_root=/opt/velquor-peers
unpacked=(heimdal-clients heimdal-kdc syslog-ng-core proftpd-core proftpd-mod-crypto openssl libssl3)

# unpack DIR FILE PACKAGE...: unpacks the packages into DIR unless FILE (a
# path under DIR: a program or a module, which is not executable) is there
# with DIR's DEPENDS.
unpack() {
  local dir=$1 file=$2 tmp p
  shift 2
  [ -f "$dir/$file" ] && [ -f "$dir/DEPENDS" ] && return 0
  tmp=$(mktemp -d)
  chmod 755 "$tmp"
  (cd "$tmp" && apt-get download "$@" >/dev/null)
  $sudo mkdir -p "$dir"
  for p in "$@"; do
    $sudo dpkg-deb -x "$tmp/${p}"_*.deb "$dir"
    dpkg-deb -f "$tmp/${p}"_*.deb Depends
  done | $sudo tee "$dir/DEPENDS.new" >/dev/null
  $sudo mv "$dir/DEPENDS.new" "$dir/DEPENDS"
  rm -rf "$tmp"
}

unpack_peers() {
  unpack "$peers_root/heimdal" usr/lib/heimdal-servers/kdc heimdal-clients heimdal-kdc
  unpack "$peers_root/syslog-ng" usr/sbin/syslog-ng syslog-ng-core
  unpack "$peers_root/proftpd" usr/lib/proftpd/mod_tls.so proftpd-core proftpd-mod-crypto
  unpack "$peers_root/openssl" usr/bin/openssl openssl libssl3
}

# The packages that the unpacked peers depend on and that are not installed:
# of each alternative ("a | b") the first, unless one of them is installed
# or is itself unpacked; versions and architecture qualifiers are dropped.
missing_peer_dependencies() {
  local group alternative name chosen
  cat "$peers_root"/*/DEPENDS | tr ',' '\n' | while read -r group; do
    [ -n "$group" ] || continue
    chosen=""
    for alternative in ${group//|/ }; do
      name=${alternative%%:*}
      case "$name" in ''|'('*|*')'|'>'*|'<'*|'='*|[0-9]*) continue ;; esac
      if installed "$name" || [[ " ${unpacked[*]} " == *" $name "* ]]; then
        chosen=""
        break
      fi
      [ -n "$chosen" ] || chosen=$name
    done
    [ -z "$chosen" ] || echo "$chosen"
  done | sort -u
}

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
updated=""
# chrony, openbsd-inetd (with telnetd and rshd under it), nginx, apache2, sshd,
# postfix, dovecot, rsyslog, named and unbound are peers the tests
# start themselves: their services must not start on installation (a time
# daemon would reach out, a web, mail or ssh server would listen on every
# address). Postfix is installed without a system configuration.
# The policy that holds them is removed again at the end, also when a step
# failed, unless the machine had one of its own.
policy=/usr/sbin/policy-rc.d
made_policy=""
install_packages() {
  echo "Installing: $*"
  if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\nexit 101\n' | $sudo tee "$policy" >/dev/null
    $sudo chmod 755 "$policy"
    made_policy=1
  fi
  if [ -z "$updated" ]; then
    $sudo apt-get update -qq
    updated=1
  fi
  echo "postfix postfix/main_mailer_type select No configuration" | $sudo debconf-set-selections
  $sudo apt-get install -y -qq --no-install-recommends "$@"
  if [ -n "$made_policy" ]; then
    $sudo rm -f "$policy"
    made_policy=""
  fi
}

# npm peers, pinned, under peers_root/npm (the tests run them with node):
# s3rver, the S3 server of the storage tests, and oauth2-mock-server, the
# authorization server of the OAuth tests (7.2.1: the last line whose
# engines name the nodejs that Debian ships).
# Debian's nodejs carries no npm command: that is the package npm, installed
# only where no npm command exists (a nodejs from elsewhere may bring its
# own, which Debian's package would conflict with).
npm_peers=(s3rver@3.7.1 oauth2-mock-server@7.2.1)
install_npm_peers() {
  local dir=$peers_root/npm peer name
  if ! command -v npm >/dev/null; then
    step="installing npm"
    install_packages npm
  fi
  step="npm install ${npm_peers[*]}"
  for peer in "${npm_peers[@]}"; do
    name=${peer%@*}
    grep -q "\"version\": \"${peer##*@}\"" "$dir/node_modules/$name/package.json" 2>/dev/null && continue
    $sudo mkdir -p "$dir"
    $sudo npm install --prefix "$dir" --no-audit --no-fund --loglevel=error "${npm_peers[@]}" >/dev/null
    return
  done
}

# (Steps run outside `||` and `&&` lists, where a failure would not end them.)
if [ ${#missing[@]} -gt 0 ]; then
  step="installing packages: ${missing[*]}"
  install_packages "${missing[@]}"
fi
step="unpacking peers under $peers_root"
unpack_peers
install_npm_peers
step="reading the unpacked peers' dependencies"
needed=$(missing_peer_dependencies)
if [ -n "$needed" ]; then
  step="installing the unpacked peers' dependencies: $(echo $needed)"
  install_packages $needed
fi
step=""
exit 0
