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
# The program's windows are drawn in software (Qt's raster engine) into shared memory, as on a
# headless desktop: the platforms' OpenGL integrations, which would load the machine's GPU drivers
# (Mesa's EGL and DRI on many machines) for nothing, are left out. What a sanitizer reports then does
# not depend on which drivers the machine has; those drivers are unloaded before the leak check runs,
# which leaves their allocations nameless and beyond any suppression.
export QT_XCB_GL_INTEGRATION=none QT_WAYLAND_CLIENT_BUFFER_INTEGRATION=none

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
    # Xvfb takes the first free display number and writes it when it is ready.
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$runtime/display" >"$runtime/xvfb.log" 2>&1 &
    server=$!
    for _ in $(seq 100); do [ -s "$runtime/display" ] && break; sleep 0.1; done
    [ -s "$runtime/display" ] || { echo "Xvfb did not start" >&2; cat "$runtime/xvfb.log" >&2; exit 1; }
    export DISPLAY=":$(cat "$runtime/display")" QT_QPA_PLATFORM=xcb
    unset WAYLAND_DISPLAY
    ;;
*)
    echo "usage: $0 wayland|xcb program [arguments...]" >&2
    exit 2
    ;;
esac
"$@"
