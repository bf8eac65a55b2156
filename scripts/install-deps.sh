#!/usr/bin/env bash
# Installs the Debian packages that building and testing need. Idempotent:
# when everything is present it only checks and returns. Every package a
# test uses is named here, also where another package only recommends it
# (the install leaves recommendations out): libsasl2-modules holds Cyrus
# SASL's DIGEST-MD5, CRAM-MD5 and PLAIN for sasl-sample-server,
# libsasl2-modules-gssapi-mit slapd's GSS-SPNEGO, procps the sysctl of the
# network-namespace tests.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  zlib1g-dev libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  openssl libssl-dev gnutls-bin faketime golang-go testssl.sh sslscan bsdextrautils
  socat iperf3 iproute2 traceroute
  dante-server microsocks tinyproxy ncat squid
  tftpd-hpa tftp-hpa atftp curl
  vsftpd libcurl4-openssl-dev
  rapidjson-dev libsimdjson-dev python3
  python3-cryptography python3-cryptography-vectors
  ca-certificates libnss3-tools
  libgmp-dev libsodium-dev
  nkf idn2
  libexpat1-dev
  libxml2-dev libxml2-utils libpugixml-dev
  libnghttp2-dev nghttp2-server python3-hpack python3-h2 python3-websockets libboost-dev nodejs node-ws chromium
  gobjc gnustep-make libgnustep-base-dev
  sharutils python3-yenc
  libgmime-3.0-dev mpack ripmime
  argon2 libargon2-dev python3-bcrypt python3-pycryptodome
  openssh-client openssh-server putty-tools python3-jwcrypto
  iputils-ping tshark wireshark-common chrony openbsd-inetd
  golang-go nginx libnginx-mod-http-dav-ext squid libcurl4-openssl-dev apache2 libapache2-mod-auth-gssapi
  python3-ntlm-auth python3-impacket sasl2-bin libsasl2-modules procps python3-aiosmtpd
  krb5-user krb5-config libkrb5-dev krb5-kdc krb5-admin-server krb5-gss-samples python3-gssapi faketime
  libkrb5-26-heimdal libhdb9-heimdal libkadm5srv8-heimdal libkadm5clnt7-heimdal libkafs0-heimdal
  libotp0-heimdal libsl0-heimdal libedit2 libkdc2-heimdal libgssapi3-heimdal libheimntlm0-heimdal
  slapd ldap-utils libldap-dev libsasl2-modules-gssapi-mit prosody python3-slixmpp
  postfix dovecot-core dovecot-pop3d dovecot-imapd python3-pyftpdlib
  rsyslog rsyslog-gnutls bsdutils libivykis0 libnet1
  bind9 bind9-dnsutils unbound python3-dnslib libldns-dev libc-ares-dev
  inetutils-telnetd rsh-redone-server rsh-client
  libhiredis0.14 libmemcached11 libmemcachedutil2 libpcre2-posix3 libsodium23 libcap2 libacl1 libidn2-0
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Heimdal's ktutil and kadmin, and Heimdal's KDC, are peers of the Kerberos
# tests. Their packages conflict with MIT's krb5-user and krb5-kdc, so their
# programs are unpacked beside the installed Heimdal libraries instead of
# being installed.
heimdal_dir=/opt/velquor-peers/heimdal
install_heimdal_ktutil() {
  [ -x "$heimdal_dir/usr/bin/ktutil.heimdal" ] && [ -x "$heimdal_dir/usr/lib/heimdal-servers/kdc" ] && return 0
  local tmp
  tmp=$(mktemp -d)
  chmod 755 "$tmp"
  (cd "$tmp" && apt-get download heimdal-clients heimdal-kdc >/dev/null)
  $sudo mkdir -p "$heimdal_dir"
  $sudo dpkg-deb -x "$tmp"/heimdal-clients_*.deb "$heimdal_dir"
  $sudo dpkg-deb -x "$tmp"/heimdal-kdc_*.deb "$heimdal_dir"
  rm -rf "$tmp"
}

# syslog-ng is a peer of the syslog tests. Its package conflicts with
# rsyslog (both are the system log daemon; installing it removes rsyslog and
# rsyslog-gnutls), so it is unpacked beside its installed libraries
# (libivykis0, libnet1) instead; the tests start it with their own
# configuration and module path.
syslog_ng_dir=/opt/velquor-peers/syslog-ng
install_syslog_ng() {
  [ -x "$syslog_ng_dir/usr/sbin/syslog-ng" ] && return 0
  local tmp
  tmp=$(mktemp -d)
  chmod 755 "$tmp"
  (cd "$tmp" && apt-get download syslog-ng-core >/dev/null)
  $sudo mkdir -p "$syslog_ng_dir"
  $sudo dpkg-deb -x "$tmp"/syslog-ng-core_*.deb "$syslog_ng_dir"
  rm -rf "$tmp"
}

# proftpd is the second FTP peer. Its package conflicts with vsftpd (both
# are the system's FTP server), so proftpd-core and its TLS module
# (proftpd-mod-crypto) are unpacked beside their installed libraries; the
# tests start proftpd with their own configuration and module path.
proftpd_dir=/opt/velquor-peers/proftpd
install_proftpd() {
  [ -x "$proftpd_dir/usr/sbin/proftpd" ] && [ -f "$proftpd_dir/usr/lib/proftpd/mod_tls.so" ] && return 0
  local tmp
  tmp=$(mktemp -d)
  chmod 755 "$tmp"
  (cd "$tmp" && apt-get download proftpd-core proftpd-mod-crypto >/dev/null)
  $sudo mkdir -p "$proftpd_dir"
  $sudo dpkg-deb -x "$tmp"/proftpd-core_*.deb "$proftpd_dir"
  $sudo dpkg-deb -x "$tmp"/proftpd-mod-crypto_*.deb "$proftpd_dir"
  rm -rf "$tmp"
}

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
if [ ${#missing[@]} -eq 0 ]; then
  install_heimdal_ktutil
  install_syslog_ng
  install_proftpd
  exit 0
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# chrony, openbsd-inetd (with telnetd and rshd under it), nginx, apache2, sshd,
# postfix, dovecot, rsyslog, named and unbound are peers the tests
# start themselves: their services must not start on installation (a time
# daemon would reach out, a web, mail or ssh server would listen on every
# address). Postfix is installed without a system configuration.
policy=/usr/sbin/policy-rc.d
made_policy=""
if [ ! -e "$policy" ]; then
  printf '#!/bin/sh\nexit 101\n' | $sudo tee "$policy" >/dev/null
  $sudo chmod 755 "$policy"
  made_policy=1
fi
$sudo apt-get update -qq
echo "postfix postfix/main_mailer_type select No configuration" | $sudo debconf-set-selections
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
[ -n "$made_policy" ] && $sudo rm -f "$policy"
install_heimdal_ktutil
install_syslog_ng
install_proftpd
exit 0
