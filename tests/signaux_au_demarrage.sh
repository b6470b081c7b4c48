#!/usr/bin/env bash
# The program started as a person starts it, on an X server (tests/sous_ecran.sh xcb), ends
# cleanly with status 0 and leaves no file behind when it is told to end by SIGTERM, SIGINT or
# SIGHUP at any moment of its start, and within a second while it waits on a print system that
# does not answer. Started under nohup it keeps ignoring SIGHUP; started without a session bus it
# starts no other program.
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

# The program has ended within 5 seconds (or the tenths of a second given) with status 0 and left
# its temporary folder empty.
check_ended() {
    local what="$1" tenths="${2:-50}" status=0
    for _ in $(seq "$tenths"); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$pid" 2>/dev/null; then
        echo "FAIL: $what: still running after $tenths tenths of a second"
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

# A print system that accepts connections and never answers: « Imprimer » waits on it, and an end
# signal during that wait ends the program within a second.
if command -v python3 >/dev/null; then
    portfile="$(mktemp)"
    python3 -c 'import socket, sys, time
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(16)
print(s.getsockname()[1], flush=True)
time.sleep(30)' >"$portfile" &
    server=$!
    for _ in $(seq 50); do [ -s "$portfile" ] && break; sleep 0.1; done
    for signal in TERM INT HUP; do
        CUPS_SERVER="127.0.0.1:$(cat "$portfile")" launch "$program"
        window="$(xdotool search --sync --onlyvisible --name '^KZRmoteur')"
        xdotool mousemove --window "$window" 60 152 click 1
        sleep 0.5
        kill -s "$signal" "$pid"
        check_ended "SIG$signal while waiting on a silent print system" 10
    done
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
    rm -f "$portfile"
else
    echo "SKIP: no python3 for a silent print system"
fi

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
    # AddressSanitizer's leak checker cannot work under strace.
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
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
