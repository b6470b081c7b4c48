#!/usr/bin/env bash
# Proves that the README's two commands need nothing but a fresh Debian 12: makes a minimal
# Debian 12 root with debootstrap for each, puts a clean clone of the committed project in it, and
# runs the command inside it as root: the run command, whose window must show on a virtual X server
# (scripts/first-window.sh), then the test command, in a root of its own. Downloads a few hundred megabytes and takes half an hour or more;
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
mkdir -p "$work"
if [ ! -f "$cache" ]; then
    echo "fresh-machine: downloading a minimal Debian 12 into $cache"
    "${sudo[@]}" debootstrap --variant=minbase --make-tarball="$cache" bookworm "$work/tarball-root" "$mirror"
    "${sudo[@]}" rm -rf --one-file-system "$work/tarball-root"
fi

# A fresh minimal root with /proc, /sys, /dev and /dev/pts, and a clean clone of what is committed
# in it, as CI takes it, with the shared folder beside it.
make_root() {
    "${sudo[@]}" rm -rf --one-file-system "$root"
    echo "fresh-machine: making the minimal root $root"
    "${sudo[@]}" debootstrap --variant=minbase --unpack-tarball="$cache" bookworm "$root" "$mirror" >/dev/null
    "${sudo[@]}" mount -t proc proc "$root/proc"
    "${sudo[@]}" mount -t sysfs sysfs "$root/sys"
    "${sudo[@]}" mount --bind /dev "$root/dev"
    "${sudo[@]}" mount --bind /dev/pts "$root/dev/pts"
    "${sudo[@]}" mount -t tmpfs tmpfs "$root/dev/shm"
    "${sudo[@]}" cp /etc/resolv.conf "$root/etc/resolv.conf"
    "${sudo[@]}" mkdir -p "$root/work"
    "${sudo[@]}" git clone -q --no-hardlinks "$project" "$root/work/main"
    if [ -d "$project/../shared" ]; then "${sudo[@]}" cp -r "$project/../shared" "$root/work/shared"; fi
}
# Stops what the command left in the root, undoes the mounts and removes the root.
remove_root() {
    stop_services
    local target
    for target in $(mounted_under); do
        "${sudo[@]}" umount "$target" || "${sudo[@]}" umount -l "$target" || true
    done
    [ -z "$(mounted_under)" ] || { echo "fresh-machine: still mounted under $root" >&2; exit 1; }
    "${sudo[@]}" rm -rf --one-file-system "$root"
}

inside() { "${sudo[@]}" chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb LANG=C.UTF-8 \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin /bin/bash -c "$1"; }

# Each of the README's two commands from nothing, in a root of its own. The first builds and starts
# the program; scripts/first-window.sh shows it on a virtual X server and waits for its window.
times=()
for command in scripts/run.sh scripts/test.sh; do
    make_root
    echo "fresh-machine: the README's command $command, inside a fresh root"
    started=$SECONDS
    case "$command" in
    scripts/run.sh) inside 'cd /work/main && scripts/first-window.sh' 2>&1 | tee "$work/run.log" ;;
    scripts/test.sh) inside 'cd /work/main && scripts/test.sh' 2>&1 | tee "$work/test.log" ;;
    esac
    times+=("$command: $((SECONDS - started)) s")
    remove_root
done
echo "fresh-machine: on a fresh Debian 12, each from nothing: ${times[*]}"
