#!/usr/bin/env bash
# Runs a test program with a full disk at hand: a 64 KiB tmpfs mounted in a mount namespace of the
# program's own (as root, or as a user through a user namespace), named by KZR_DISQUE_PLEIN. The
# mount disappears with the namespace; nothing of the machine changes. Where no namespace can be
# made, the program runs without it and skips that case.
# Usage: tests/disque_plein.sh program [arguments...]
set -euo pipefail
if [ "${KZR_DANS_ESPACE:-}" = 1 ]; then
    disque="$(mktemp -d)"
    mount -t tmpfs -o size=64k,mode=0777 kzr-disque-plein "$disque"
    export KZR_DISQUE_PLEIN="$disque"
    status=0
    "$@" || status=$?
    umount "$disque"
    rmdir "$disque"
    exit "$status"
fi
export KZR_DANS_ESPACE=1
if [ "$(id -u)" = 0 ] && unshare --mount --propagation private true 2>/dev/null; then
    exec unshare --mount --propagation private "$0" "$@"
fi
if unshare --user --map-root-user --mount true 2>/dev/null; then
    exec unshare --user --map-root-user --mount "$0" "$@"
fi
unset KZR_DANS_ESPACE
exec "$@"
