#!/usr/bin/env bash
# With everything installed, scripts/install-deps.sh only checks: run again
# without any network (a network namespace of its own with no interface up
# but loopback), it must succeed without fetching anything. Exits 77 (a skip)
# when the machine cannot make the namespace or when something is still
# missing, since then a fetch is what the script must do.
set -uo pipefail
cd "$(dirname "$0")/../.."
if unshare -n true 2>/dev/null; then
  offline=(unshare -n)
elif unshare -rn true 2>/dev/null; then
  offline=(unshare -rn)
else
  echo "no network namespace can be made here (unshare -n and -rn fail)"
  exit 77
fi
# A first run with the network: whatever is missing is fetched now.
if ! ./scripts/install-deps.sh >/dev/null; then
  echo "scripts/install-deps.sh failed with the network: the packages cannot be installed here"
  exit 77
fi
if ! "${offline[@]}" ./scripts/install-deps.sh; then
  echo "scripts/install-deps.sh failed without network although everything was installed"
  exit 1
fi
echo "a second run without network passed"
