#!/usr/bin/env bash
# The README's first command as a newcomer runs it: scripts/run.sh installs what is missing, builds
# KZRcalcul with Debian's compiler and starts it, here on a virtual X server of its own (Xvfb). This
# waits until the window is shown, then ends the program as closing the window does (SIGTERM), and
# fails when the command fails, when no window comes within the bound, or when the program does not
# end cleanly. Used by .ci/run and scripts/fresh-machine.sh.
# Usage: scripts/first-window.sh [seconds]    (the bound on building and starting; default 1800)
set -euo pipefail
cd "$(dirname "$0")/.."
bound="${1:-1800}"
scripts/deps.sh first-window
runtime="$(mktemp -d)"
xvfb=
run=
cleanup() {
    [ -z "$run" ] || kill "$run" 2>/dev/null || true
    [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$runtime"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# Xvfb takes the first free display number and writes it when it is ready.
Xvfb -displayfd 3 -screen 0 1366x768x24 -nolisten tcp 3>"$runtime/display" >"$runtime/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$runtime/display" ] && break; sleep 0.1; done
[ -s "$runtime/display" ] || { echo "first-window: Xvfb did not start" >&2; cat "$runtime/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(cat "$runtime/display")"
unset WAYLAND_DISPLAY

# A newcomer's shell names no compiler: the machine's own (Debian's GCC) builds the program.
started=$SECONDS
env -u CC -u CXX -u CMAKE_GENERATOR scripts/run.sh >"$runtime/run.log" 2>&1 &
run=$!
window=
while kill -0 "$run" 2>/dev/null && [ $((SECONDS - started)) -lt "$bound" ]; do
    window="$(xdotool search --onlyvisible --name '^KZRmoteur ' 2>/dev/null | head -n 1 || true)"
    [ -z "$window" ] || break
    sleep 1
done
if [ -z "$window" ]; then
    status=0
    if kill -0 "$run" 2>/dev/null; then
        echo "first-window: no window after ${bound} s" >&2
    else
        wait "$run" || status=$?
        run=
        echo "first-window: scripts/run.sh ended with status $status before showing the window" >&2
    fi
    tail -n 40 "$runtime/run.log" >&2
    exit 1
fi
echo "first-window: scripts/run.sh built KZRcalcul and showed its window in $((SECONDS - started)) s"
# scripts/run.sh has become the program (exec): the end signal reaches it, which ends as closing does.
kill -s TERM "$run"
status=0
for _ in $(seq 100); do kill -0 "$run" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$run" 2>/dev/null; then
    echo "first-window: KZRcalcul still running 10 s after SIGTERM" >&2
    exit 1
fi
wait "$run" || status=$?
run=
if [ "$status" -ne 0 ]; then
    echo "first-window: KZRcalcul ended with status $status" >&2
    tail -n 20 "$runtime/run.log" >&2
    exit 1
fi
echo "first-window: KZRcalcul ended cleanly"
