#!/usr/bin/env bash
# Runs a test program on a real display server: a headless Wayland compositor (weston) or a
# virtual X server (Xvfb), each started for this run only and stopped after it.
# Usage: tests/sous_ecran.sh wayland|xcb program [arguments...]
set -euo pipefail
platform="$1"
shift
runtime="$(mktemp -d)"
chmod 0700 "$runtime"
server=""
cleanup() {
    [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
    rm -rf "$runtime"
}
trap cleanup EXIT

case "$platform" in
wayland)
    export XDG_RUNTIME_DIR="$runtime"
    weston --backend=headless-backend.so --socket=kzr-essai --idle-time=0 --log="$runtime/weston.log" &
    server=$!
    for _ in $(seq 100); do [ -S "$runtime/kzr-essai" ] && break; sleep 0.1; done
    [ -S "$runtime/kzr-essai" ] || { echo "weston did not start" >&2; cat "$runtime/weston.log" >&2; exit 1; }
    export WAYLAND_DISPLAY=kzr-essai QT_QPA_PLATFORM=wayland
    unset DISPLAY
    ;;
xcb)
    display=":$((90 + RANDOM % 500))"
    Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >"$runtime/xvfb.log" 2>&1 &
    server=$!
    for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
    export DISPLAY="$display" QT_QPA_PLATFORM=xcb
    unset WAYLAND_DISPLAY
    ;;
*)
    echo "usage: $0 wayland|xcb program [arguments...]" >&2
    exit 2
    ;;
esac
"$@"
