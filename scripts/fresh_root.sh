#!/usr/bin/env bash
# Does what a newcomer does on a fresh machine: makes a Debian 12 root
# (debootstrap, variant minbase) from the Debian registry this machine's apt
# uses (none of its sources serving bookworm stops it, saying so), clones the
# committed checkout into it with ../shared beside it, runs the two commands
# of the README's first block there exactly as they stand, prints each one's
# exit status and the end of its log, and removes the root.
#
# Of the host only the compiler cache is bound into the root. The clone sits
# at this checkout's own path inside the root, so the cache's entries of the
# warm builds serve the fresh builds too. What the machine needs to reach
# the registries is copied, as a newcomer's machine on the same network
# would have it: its resolver configuration and its local certificate
# authorities (/usr/local/share/ca-certificates, which Debian's
# ca-certificates adds to the system store when it is installed; a network
# that inspects TLS is reached through one). The root is a mount point of its
# own (ip netns exec remounts / inside it) with proc and sys mounted and a
# dev of its own (dev/pts with it).
#
#   ./scripts/fresh_root.sh        VELQUOR_FRESH_ROOT=DIR puts the root's
#                                  folder elsewhere (default build-fresh-root)
set -uo pipefail
[ "$(id -u)" -eq 0 ] || exec sudo -E "$0" "$@"
cd "$(dirname "$0")/.."
checkout=$PWD
shared=$(dirname "$checkout")/shared
work=${VELQUOR_FRESH_ROOT:-$checkout/build-fresh-root}
root=$work/root
cache=${CCACHE_DIR:-$HOME/.cache/velquor-ccache}
suite=bookworm
# The longest each command may take (the whole of CI stays under an hour).
example_limit=20m
test_limit=40m

say() { echo "fresh root: $*"; }

# The first URI of the host's apt sources that serves SUITE (deb822 files and
# one-line lists alike); nothing when none does.
apt_uri() {
  local want=$1 f uri=""
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    uri=$(awk -v want="$want" '
      /^[[:space:]]*$/ { if (u != "" && s) { print u; exit } u = ""; s = 0; next }
      /^URIs:/ { u = $2 }
      /^Suites:/ { for (i = 2; i <= NF; i++) if ($i == want) s = 1 }
      END { if (u != "" && s) print u }' "$f" | head -n 1)
    [ -z "$uri" ] || break
  done
  if [ -z "$uri" ]; then
    uri=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
      awk -v want="$want" '$1 == "deb" { for (i = 2; i <= NF; i++) if ($i == want) { print ($2 ~ /^\[/ ? $3 : $2); exit } }')
  fi
  echo "$uri"
}

# Processes whose root is the fresh root (daemons the tests started and left).
kill_inside() {
  local p link
  for p in /proc/[0-9]*; do
    link=$(readlink "$p/root" 2>/dev/null) || continue
    [ "$link" = "$root" ] && kill -9 "${p#/proc/}" 2>/dev/null
  done
  return 0
}

# Unmounts everything under the root and removes it; rm never crosses into a
# mount, so nothing of the host's can go with it.
remove_root() {
  [ -d "$root" ] || return 0
  kill_inside
  sleep 1
  local mounts
  mounts=$(findmnt -rn -o TARGET | awk -v r="$root" 'index($0, r) == 1' | sort -r)
  [ -z "$mounts" ] || echo "$mounts" | xargs -r -d '\n' umount -l
  if findmnt -rn -o TARGET | awk -v r="$root" 'index($0, r) == 1' | grep -q .; then
    say "a mount under $root is still there; the root is left in place"
    return 1
  fi
  rm -rf --one-file-system "$work"
}
trap remove_root EXIT

# A /dev of the root's own (what a bind of the host's would let a package's
# scripts change on the host): the usual character devices, a devpts
# instance of its own for dev/pts and ptmx, and a tmpfs for dev/shm.
make_dev() {
  local d=$root/dev node name major minor
  mount -t tmpfs -o mode=755,nosuid,size=64k dev "$d" || return 1
  for node in null:1:3 zero:1:5 full:1:7 random:1:8 urandom:1:9 tty:5:0; do
    IFS=: read -r name major minor <<<"$node"
    mknod -m 666 "$d/$name" c "$major" "$minor" || return 1
  done
  if [ -c /dev/net/tun ]; then
    mkdir -p "$d/net" && mknod -m 600 "$d/net/tun" c 10 200 || return 1
  fi
  mkdir -p "$d/pts" "$d/shm" &&
    mount -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts "$d/pts" &&
    mount -t tmpfs -o mode=1777,nosuid,nodev shm "$d/shm" || return 1
  ln -s pts/ptmx "$d/ptmx"
  ln -s /proc/self/fd "$d/fd"
  ln -s /proc/self/fd/0 "$d/stdin"
  ln -s /proc/self/fd/1 "$d/stdout"
  ln -s /proc/self/fd/2 "$d/stderr"
}

make_root() {
  local mirror security
  mirror=$(apt_uri "$suite")
  security=$(apt_uri "$suite-security")
  # The root comes from where this machine's apt goes, never from a host
  # named here.
  if [ -z "$mirror" ]; then
    say "no apt source of this machine (/etc/apt/sources.list, /etc/apt/sources.list.d) serves $suite:" \
      "add one that does and run this again"
    return 1
  fi
  [ -n "$security" ] || say "no apt source of this machine serves $suite-security: the root goes without it"
  remove_root || return 1
  mkdir -p "$work"
  say "debootstrap --variant=minbase $suite from $mirror"
  debootstrap --variant=minbase "$suite" "$root" "$mirror" > "$work/debootstrap.log" 2>&1 || {
    tail -n 30 "$work/debootstrap.log"
    return 1
  }
  # The suites of an installed Debian 12: the release, its updates and security.
  printf 'deb %s %s main\ndeb %s %s-updates main\n' "$mirror" "$suite" "$mirror" "$suite" > "$root/etc/apt/sources.list"
  [ -z "$security" ] || printf 'deb %s %s-security main\n' "$security" "$suite" >> "$root/etc/apt/sources.list"
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  mkdir -p "$root/usr/local/share/ca-certificates"
  if compgen -G '/usr/local/share/ca-certificates/*.crt' >/dev/null; then
    cp /usr/local/share/ca-certificates/*.crt "$root/usr/local/share/ca-certificates/"
  fi
  mount --bind "$root" "$root" &&
    mount -t proc proc "$root/proc" &&
    mount --rbind /sys "$root/sys" && mount --make-rslave "$root/sys" &&
    make_dev || return 1
  mkdir -p "$cache" "$root/root/.cache/velquor-ccache"
  mount --bind "$cache" "$root/root/.cache/velquor-ccache" || return 1
  mkdir -p "$root$(dirname "$checkout")"
  git clone -q "$checkout" "$root$checkout" &&
    git -C "$root$checkout" checkout -q "$(git rev-parse HEAD)" || return 1
  [ ! -d "$shared" ] || cp -a "$shared" "$root$shared" || return 1
  say "clone of $(git rev-parse --short HEAD) at $checkout, with $shared beside it"
}

# The commands of the README's first sh block, one a line, comments dropped.
readme_commands() {
  awk '/^```sh/ { inside = 1; next } inside && /^```/ { exit } inside' README.md |
    sed -e 's/[[:space:]]#.*$//' -e 's/[[:space:]]*$//' | grep -v '^$'
}

# run_command N LIMIT COMMAND: runs it in the root as a new user's login
# shell would, and prints its status and the end of its log.
statuses=()
run_command() {
  local n=$1 limit=$2 command=$3 log="$work/command-$1.log" start=$SECONDS status=0
  say "command $n: $command"
  timeout --kill-after=30s "$limit" chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb LANG=C.UTF-8 \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    /bin/bash -c "cd '$checkout' && $command" > "$log" 2>&1 || status=$?
  say "command $n ended with exit status $status after $((SECONDS - start)) s; the end of its log:"
  # The test command ends with its summary of phases and skips: all of it.
  if grep -q '^== every phase: wall time and result' "$log"; then
    sed -n '/^== every phase: wall time and result/,$p' "$log"
  else
    tail -n 40 "$log"
  fi
  statuses+=("$n: $command -> $status")
  return "$status"
}

start=$SECONDS
make_root || { say "the root could not be made"; exit 1; }
say "root made in $((SECONDS - start)) s"
failed=0
n=0
mapfile -t commands < <(readme_commands)
[ ${#commands[@]} -eq 2 ] || { say "the README's first block holds ${#commands[@]} commands, not 2"; exit 1; }
for command in "${commands[@]}"; do
  n=$((n + 1))
  limit=$example_limit
  [ "$n" -eq 1 ] || limit=$test_limit
  run_command "$n" "$limit" "$command" || failed=1
done
say "every command, with its exit status:"
printf '  %s\n' "${statuses[@]}"
say "$((SECONDS - start)) s in all"
exit "$failed"
