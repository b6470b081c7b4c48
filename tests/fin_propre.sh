#!/usr/bin/env bash
# The program started as a person starts it, on an X server (tests/sous_ecran.sh xcb), ends
# cleanly with status 0 and leaves no file behind when it is told to end by SIGTERM, SIGINT or
# SIGHUP while its print dialog is open, or when another X client destroys its window.
# Usage: tests/sous_ecran.sh xcb tests/fin_propre.sh path/to/KZRcalcul
set -euo pipefail
program="$1"
failures=0

# Starts the program with a private temporary folder, without waiting for its window; sets pid
# and scratch. A shell without job control starts it ignoring SIGINT: a person's shell does not.
# The end signals are blocked until the program's first instant, so that one sent at once
# reaches the program rather than the moment before it runs.
launch() {
    scratch="$(mktemp -d)"
    runtime="$(mktemp -d)"
    chmod 0700 "$runtime"
    TMPDIR="$scratch" XDG_RUNTIME_DIR="$runtime" env --default-signal=INT --block-signal=TERM,INT,HUP "$@" &
    pid=$!
}

# Starts the program and waits for its window; sets window too.
start() {
    launch "$program"
    window="$(xdotool search --sync --onlyvisible --name '^KZRmoteur')"
}

# Presses « Imprimer » and waits for the print dialog.
open_print_dialog() {
    xdotool mousemove --window "$window" 60 152 click 1
    xdotool search --sync --onlyvisible --name '^Imprimer$' >/dev/null
}

# The program has ended within 5 seconds with status 0 and left its temporary folder empty.
check_ended() {
    local what="$1" status=0
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$pid" 2>/dev/null; then
        echo "FAIL: $what: still running after 5 seconds"
        kill -9 "$pid"
        failures=$((failures + 1))
    else
        wait "$pid" || status=$?
        if [ "$status" -ne 0 ]; then
            echo "FAIL: $what: ended with status $status"
            failures=$((failures + 1))
        elif [ -n "$(ls -A "$scratch")" ]; then
            echo "FAIL: $what: left $(ls -A "$scratch")"
            failures=$((failures + 1))
        else
            echo "PASS: $what"
        fi
    fi
    rm -rf "$scratch" "$runtime"
}

for signal in TERM INT HUP; do
    start
    open_print_dialog
    kill -s "$signal" "$pid"
    check_ended "SIG$signal while the print dialog is open"
done

start
xdotool windowclose "$window"
check_ended "window destroyed by another X client"

[ "$failures" -eq 0 ]
