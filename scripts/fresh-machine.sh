#!/usr/bin/env bash
# Proves that the README's two commands need nothing but a fresh Debian 12: makes a minimal
# Debian 12 root with debootstrap, puts a clean clone of the committed project in it, runs the
# test command inside it as root, then the run command (which builds and starts the program
# headless for a few seconds). Downloads a few hundred megabytes and takes half an hour or more;
# not part of the tests. Run it as root (or with sudo) after changing what the scripts install.
#
# Usage: scripts/fresh-machine.sh [folder]     (default: build-fresh/ in the project)
# The folder holds the root while it runs and a cached minimal root (bookworm-minbase.tgz) for the
# next run; the root itself is removed at the end, once nothing is mounted in it any more.
set -euo pipefail
cd "$(dirname "$0")/.."
project="$PWD"
work="$(realpath -m "${1:-$project/build-fresh}")"
root="$work/root"
cache="$work/bookworm-minbase.tgz"
mirror="${DEBIAN_MIRROR:-http://deb.debian.org/debian}"

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
command -v debootstrap >/dev/null || {
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq debootstrap
}

mounted_under() { findmnt -rn -o TARGET | awk -v root="$root" 'index($0, root "/") == 1' | sort -r; }

# Every process whose root is the minimal root: the scheduler and anything else the tests started.
stop_services() {
    local pid
    for signal in TERM KILL; do
        for pid in $(ls /proc | grep -E '^[0-9]+$'); do
            [ "$(readlink "/proc/$pid/root" 2>/dev/null)" = "$root" ] && "${sudo[@]}" kill -s "$signal" "$pid" 2>/dev/null
        done
        sleep 1
    done
    return 0
}

cleanup() {
    local status=$?
    stop_services
    local target
    for target in $(mounted_under); do
        "${sudo[@]}" umount "$target" || "${sudo[@]}" umount -l "$target" || true
    done
    if [ -n "$(mounted_under)" ]; then
        echo "fresh-machine: still mounted under $root, left in place:" >&2
        mounted_under >&2
    elif [ -d "$root" ]; then
        "${sudo[@]}" rm -rf --one-file-system "$root"
    fi
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

[ ! -e "$root" ] || [ -z "$(mounted_under)" ] || { echo "fresh-machine: $root has mounts; unmount them first" >&2; exit 1; }
"${sudo[@]}" rm -rf --one-file-system "$root"
mkdir -p "$work"
if [ ! -f "$cache" ]; then
    echo "fresh-machine: downloading a minimal Debian 12 into $cache"
    "${sudo[@]}" debootstrap --variant=minbase --make-tarball="$cache" bookworm "$work/tarball-root" "$mirror"
    "${sudo[@]}" rm -rf --one-file-system "$work/tarball-root"
fi
echo "fresh-machine: making the minimal root $root"
"${sudo[@]}" debootstrap --variant=minbase --unpack-tarball="$cache" bookworm "$root" "$mirror" >/dev/null

"${sudo[@]}" mount -t proc proc "$root/proc"
"${sudo[@]}" mount -t sysfs sysfs "$root/sys"
"${sudo[@]}" mount --bind /dev "$root/dev"
"${sudo[@]}" mount --bind /dev/pts "$root/dev/pts"
"${sudo[@]}" mount -t tmpfs tmpfs "$root/dev/shm"
"${sudo[@]}" cp /etc/resolv.conf "$root/etc/resolv.conf"

# A clean clone of what is committed, as CI takes it, with the shared folder beside it.
"${sudo[@]}" mkdir -p "$root/work"
"${sudo[@]}" git clone -q --no-hardlinks "$project" "$root/work/main"
[ -d "$project/../shared" ] && "${sudo[@]}" cp -r "$project/../shared" "$root/work/shared"

inside() { "${sudo[@]}" chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb LANG=C.UTF-8 \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin /bin/bash -c "$1"; }

echo "fresh-machine: the README's test command, inside the root"
inside 'cd /work/main && scripts/test.sh' 2>&1 | tee "$work/test.log"
echo "fresh-machine: the README's run command, inside the root"
# With no graphical session it builds the program and says that it needs one.
inside 'cd /work/main && scripts/run.sh' 2>&1 | tee "$work/run.log" || true
grep -q "KZRcalcul is built" "$work/run.log" || { echo "fresh-machine: the run command did not build KZRcalcul" >&2; exit 1; }
status=0
inside 'cd /work/main && QT_QPA_PLATFORM=offscreen timeout 5 build-release/KZRcalcul' || status=$?
[ "$status" -eq 124 ] || { echo "fresh-machine: KZRcalcul ended with status $status instead of running" >&2; exit 1; }
echo "fresh-machine: on a fresh Debian 12 the test command passed; the run command built KZRcalcul, which ran for 5 seconds"
