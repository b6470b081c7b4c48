#!/usr/bin/env bash
# A print system of the tests' own: a CUPS scheduler with its configuration, spool, logs and socket in
# one folder, run as the user who runs the tests, with a PDF test queue that writes every job to a
# file. The system's scheduler, its configuration, its queues and its default printer are never
# touched: every client of the tests reaches the private scheduler through CUPS_SERVER.
#
# Usage:
#   scripts/cups.sh start DIR   starts the scheduler in DIR (made anew) and sets up the test queue;
#                               prints the shell lines that export CUPS_SERVER and KZR_PDF_OUTPUT
#   scripts/cups.sh queue       (re)creates the test queue, accepting, enabled and the default, in the
#                               scheduler that CUPS_SERVER names
#   scripts/cups.sh stop DIR    stops the scheduler of DIR and removes DIR
set -euo pipefail

queue=KZR_PDF
model=lsb/usr/cupsfilters/Generic-PDF_Printer-PDF.ppd

# Run as root, the scheduler runs its filters as the unprivileged user lp, which must reach the
# folder; a folder lp cannot reach, or whose socket path is too long for a local socket, is replaced
# by a private temporary one, named in DIR/lieu.
place() {
    local dir="$1"
    if [ -f "$dir/lieu" ]; then cat "$dir/lieu"; else echo "$dir"; fi
}

start() {
    local dir="$1" root
    stop "$dir"
    mkdir -p "$dir"
    root="$dir"
    if [ ${#root} -gt 80 ] || { [ "$(id -u)" -eq 0 ] && ! setpriv --reuid=lp --regid=lp --clear-groups test -x "$root"; }; then
        root="$(mktemp -d /tmp/kzr-cups.XXXXXX)"
        echo "$root" >"$dir/lieu"
    fi
    mkdir -p "$root"/{spool/tmp,cache,state,log,sortie}
    chmod 0755 "$root"
    local group
    group="$(id -gn)"
    cat >"$root/cupsd.conf" <<EOF
Listen $root/cups.sock
Browsing No
WebInterface No
LogLevel warn
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  JobPrivateAccess default
  JobPrivateValues default
  SubscriptionPrivateAccess default
  SubscriptionPrivateValues default
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
    cat >"$root/cups-files.conf" <<EOF
FileDevice Yes
ServerRoot $root
RequestRoot $root/spool
TempDir $root/spool/tmp
CacheDir $root/cache
StateDir $root/state
AccessLog $root/log/access_log
ErrorLog $root/log/error_log
PageLog $root/log/page_log
Printcap $root/printcap
SystemGroup $group
EOF
    # In the foreground of its own process, so that its process number is known and it never
    # detaches from the tests.
    setsid /usr/sbin/cupsd -f -c "$root/cupsd.conf" -s "$root/cups-files.conf" </dev/null >>"$root/log/cupsd.out" 2>&1 &
    echo $! >"$root/cupsd.pid"
    export CUPS_SERVER="$root/cups.sock"
    for _ in $(seq 100); do
        lpstat -r 2>/dev/null | grep -q "is running" && break
        kill -0 "$(cat "$root/cupsd.pid")" 2>/dev/null || break
        sleep 0.1
    done
    if ! lpstat -r 2>/dev/null | grep -q "is running"; then
        echo "the tests' CUPS scheduler did not start:" >&2
        cat "$root/log/cupsd.out" "$root/log/error_log" >&2 2>/dev/null || true
        exit 1
    fi
    queue
    echo "export CUPS_SERVER='$root/cups.sock'"
    echo "export KZR_PDF_OUTPUT='$root/sortie/sortie.pdf'"
}

queue() {
    [ -n "${CUPS_SERVER:-}" ] || { echo "CUPS_SERVER names no scheduler" >&2; exit 2; }
    local output
    output="$(dirname "$CUPS_SERVER")/sortie/sortie.pdf"
    if ! lpstat -p "$queue" >/dev/null 2>&1; then
        lpadmin -p "$queue" -E -v "file://$output" -m "$model" 2>&1 | grep -v "drivers are deprecated" >&2 || true
    fi
    lpadmin -d "$queue"
    cupsenable "$queue"
    cupsaccept "$queue"
    lpstat -p "$queue" >/dev/null
}

stop() {
    local dir="$1" root pid
    [ -d "$dir" ] || return 0
    root="$(place "$dir")"
    if [ -f "$root/cupsd.pid" ]; then
        pid="$(cat "$root/cupsd.pid")"
        if kill "$pid" 2>/dev/null; then
            for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
            kill -KILL "$pid" 2>/dev/null || true
        fi
    fi
    [ "$root" = "$dir" ] || rm -rf "$root"
    rm -rf "$dir"
}

case "${1:-}" in
start) start "${2:?usage: $0 start DIR}" ;;
queue) queue ;;
stop) stop "${2:?usage: $0 stop DIR}" ;;
*)
    echo "usage: $0 start DIR | queue | stop DIR" >&2
    exit 2
    ;;
esac
