#!/usr/bin/env bash
# The program started as a person starts it, on an X server (tests/sous_ecran.sh xcb), ends
# cleanly with status 0 and leaves no file behind when it is told to end by SIGTERM, SIGINT or
# SIGHUP at any moment of its start. Started under nohup it keeps ignoring SIGHUP; started
# without a session bus it starts no other program.
# Usage: tests/sous_ecran.sh xcb tests/signaux_au_demarrage.sh path/to/KZRcalcul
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

# Waits until the program runs (its end signals still blocked), which is its start.
wait_exec() {
    local wanted
    wanted="$(realpath "$program")"
    for _ in $(seq 5000); do
        [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$wanted" ] && return
    done
}

for signal in TERM INT HUP; do
    for delay in 0 0.005 0.02 0.05; do
        launch "$program"
        wait_exec
        sleep "$delay"
        kill -s "$signal" "$pid"
        check_ended "SIG$signal $delay s after the start"
    done
done

# nohup: SIGHUP stays ignored, SIGTERM still ends the program.
launch nohup "$program"
window="$(xdotool search --sync --onlyvisible --name '^KZRmoteur')"
kill -s HUP "$pid"
sleep 1
if kill -0 "$pid" 2>/dev/null; then
    echo "PASS: SIGHUP ignored under nohup"
else
    echo "FAIL: SIGHUP ended the program started under nohup"
    failures=$((failures + 1))
fi
kill -s TERM "$pid"
check_ended "SIGTERM under nohup"

# Without a session bus address the program starts no other program (no dbus-launch, no bus
# daemon of its own that would outlive it).
if command -v strace >/dev/null; then
    trace="$(mktemp)"
    launch env -u DBUS_SESSION_BUS_ADDRESS strace -f -qq -e trace=execve -o "$trace" "$program"
    window="$(xdotool search --sync --onlyvisible --name '^KZRmoteur')"
    sleep 1
    kill -s TERM "$(pgrep -P "$pid" -x "$(basename "$program")" || echo "$pid")"
    check_ended "started without a session bus"
    started="$(grep -c 'execve(' "$trace" || true)"
    if [ "$started" -gt 1 ]; then
        echo "FAIL: the program started other programs:"
        grep 'execve(' "$trace" | tail -n +2
        failures=$((failures + 1))
    else
        echo "PASS: no other program started"
    fi
    rm -f "$trace"
else
    echo "SKIP: no strace to watch the programs started"
fi

[ "$failures" -eq 0 ]
