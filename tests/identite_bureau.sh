#!/usr/bin/env bash
# The window tells the desktop who it is, as its desktop entry says: under Wayland its application
# id is the entry's name, on an X server its class is the entry's StartupWMClass, so that docks
# and task bars show the entry's name and icon for it.
# Usage: tests/sous_ecran.sh wayland|xcb tests/identite_bureau.sh path/to/KZRcalcul path/to/entry.desktop
set -euo pipefail
program="$1"
entry="$2"
scratch="$(mktemp -d)"
pid=""
cleanup() {
    [ -z "$pid" ] || { kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; } || true
    rm -rf "$scratch"
}
trap cleanup EXIT

# What the program said to the desktop, read within 10 seconds; empty if it said nothing.
said=""
case "$QT_QPA_PLATFORM" in
wayland)
    expected="$(basename "$entry" .desktop)"
    WAYLAND_DEBUG=client "$program" 2>"$scratch/protocol" &
    pid=$!
    for _ in $(seq 100); do
        said="$(grep -o 'set_app_id("[^"]*")' "$scratch/protocol" | head -1 | sed 's/set_app_id("\(.*\)")/\1/')" || true
        [ -n "$said" ] && break
        sleep 0.1
    done
    ;;
xcb)
    expected="$(sed -n 's/^StartupWMClass=//p' "$entry")"
    "$program" &
    pid=$!
    window="$(timeout 10 xdotool search --sync --onlyvisible --name '^KZRmoteur')" || true
    [ -z "$window" ] || said="$(xprop -id "$window" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\([^"]*\)"$/\1/p')"
    ;;
esac

if [ -z "$expected" ] || [ "$said" != "$expected" ]; then
    echo "FAIL: $QT_QPA_PLATFORM: the window calls itself '$said', its desktop entry '$expected'"
    exit 1
fi
echo "PASS: $QT_QPA_PLATFORM: the window calls itself '$said', as its desktop entry does"
