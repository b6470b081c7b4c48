# shellcheck shell=bash
# Sourced by the tests that read the program as a screen reader does, through AT-SPI, on an X server
# (tests/sous_ecran.sh xcb).

# private_session "$@": first thing in a test, runs the test again with its arguments in a D-Bus
# session of its own (dbus-run-session), whose accessibility bus, runtime folder and home are private
# and removed afterwards, and ends with its status; inside that session it returns at once.
private_session() {
    [ -z "${KZR_SESSION_PRIVEE:-}" ] || return 0
    local runtime status=0
    runtime="$(mktemp -d)"
    chmod 0700 "$runtime"
    KZR_SESSION_PRIVEE=1 XDG_RUNTIME_DIR="$runtime" HOME="$runtime" \
        timeout 150 dbus-run-session -- "$0" "$@" 2>"$runtime/dbus.log" || status=$?
    [ "$status" -eq 0 ] || grep -v '^dbus-daemon' "$runtime/dbus.log" >&2 || true
    rm -rf "$runtime"
    exit "$status"
}

# A call on an object of the program: at PATH --method INTERFACE.METHOD [ARGUMENTS...].
at() { gdbus call --address "$bus" --dest "$app" --object-path "$@"; }
# A string property of an object: text PATH Name|Description.
text() { at "$1" --method org.freedesktop.DBus.Properties.Get org.a11y.atspi.Accessible "$2" | sed "s/^(<['\"]\(.*\)['\"]>,)$/\1/"; }
role() { at "$1" --method org.a11y.atspi.Accessible.GetRoleName | sed "s/^('\(.*\)',)$/\1/"; }
children() { at "$1" --method org.a11y.atspi.Accessible.GetChildren | grep -o "'/org/a11y/atspi/accessible/[^']*'" | tr -d "'"; }
# The whole text of an object with a text (an edit box, a label).
contents() { at "$1" --method org.a11y.atspi.Text.GetText -- 0 -1 | sed "s/^(['\"]\(.*\)['\"],)$/\1/"; }
# Clicks the middle of an accessible object, where AT-SPI says it is on the screen.
click() {
    local extents x y width height
    extents="$(at "$1" --method org.a11y.atspi.Component.GetExtents 0 | grep -o -- '-\?[0-9]\+' | tr '\n' ' ')"
    read -r x y width height <<<"$extents"
    xdotool mousemove $((x + width / 2)) $((y + height / 2)) click "${2:-1}"
}

# find_program: waits for the program started with accessibility on to show on the accessibility
# bus; sets bus and app, which the calls above use.
find_program() {
    bus="$(gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus --method org.a11y.Bus.GetAddress |
        sed "s/^('\(.*\)',)$/\1/")"
    # The program is the one client of the accessibility bus whose root has a child.
    app=""
    local name
    for _ in $(seq 100); do
        for name in $(gdbus call --address "$bus" --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
            --method org.freedesktop.DBus.ListNames | grep -o "':[0-9.]*'" | tr -d "'"); do
            app="$name"
            # The registry's own root, the desktop, lists the programs: it is not the program.
            if [ -n "$(children /org/a11y/atspi/accessible/root 2>/dev/null)" ] &&
                [ "$(role /org/a11y/atspi/accessible/root 2>/dev/null)" != "desktop frame" ]; then return 0; fi
            app=""
        done
        sleep 0.1
    done
    echo "FAIL: the program does not show on the accessibility bus"
    return 1
}

# top_level NAME: waits for a window of the program (a dialog, a message box, an open menu) named
# NAME, and prints its object.
top_level() {
    local child
    for _ in $(seq 100); do
        for child in $(children /org/a11y/atspi/accessible/root); do
            [ "$(text "$child" Name)" = "$1" ] && { echo "$child"; return 0; }
        done
        sleep 0.1
    done
    return 1
}

# named PARENT NAME: an object below PARENT named NAME, the nearest first (a table's cells are not
# searched).
named() {
    local child below
    below="$(children "$1")"
    for child in $below; do
        [ "$(text "$child" Name)" = "$2" ] && { echo "$child"; return 0; }
    done
    for child in $below; do
        [ "$(role "$child")" = "table" ] && continue
        named "$child" "$2" && return 0
    done
    return 1
}

failures=0
# expect WHAT VALUE EXPECTED: one check, said and counted; the test ends with [ "$failures" -eq 0 ].
expect() {
    if [ "$2" = "$3" ]; then
        echo "PASS: $1: $2"
    else
        echo "FAIL: $1: '$2' instead of '$3'"
        failures=$((failures + 1))
    fi
}
