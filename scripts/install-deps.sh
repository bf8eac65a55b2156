#!/usr/bin/env bash
# Installs the Debian packages that building and testing need. Idempotent:
# when everything is present it only checks and returns.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  zlib1g-dev libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  openssl libssl-dev
  socat iperf3 iproute2 traceroute
  tftpd-hpa tftp-hpa atftp curl
  rapidjson-dev libsimdjson-dev python3
  python3-cryptography-vectors
  ca-certificates
  libgmp-dev libsodium-dev
  nkf
  libexpat1-dev
  libxml2-dev libxml2-utils libpugixml-dev
  libnghttp2-dev python3-hpack python3-h2 python3-websockets libboost-dev
  gobjc gnustep-make libgnustep-base-dev
  sharutils python3-yenc
  libgmime-3.0-dev
  argon2 libargon2-dev python3-bcrypt
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
