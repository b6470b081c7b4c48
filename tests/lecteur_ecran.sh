#!/usr/bin/env bash
# What a screen reader reads of the window through AT-SPI, on an X server (tests/sous_ecran.sh xcb):
# the window by its title, no unnamed child, the card buttons in their named group, a route box's
# description following a click on it, the address box's range following a click on a card, text
# inserted past the end of the address box, and the question before the changed window closes,
# answered « Annuler » (the window stays) then « Ne pas enregistrer » (the program ends).
# Usage: tests/sous_ecran.sh xcb tests/lecteur_ecran.sh path/to/KZRcalcul
# It starts a D-Bus session of its own (dbus-run-session), whose accessibility bus lives in a
# private runtime folder, and the program with Qt's accessibility on.
set -euo pipefail
program="$1"

if [ -z "${KZR_SESSION_PRIVEE:-}" ]; then
    runtime="$(mktemp -d)"
    chmod 0700 "$runtime"
    status=0
    KZR_SESSION_PRIVEE=1 XDG_RUNTIME_DIR="$runtime" HOME="$runtime" \
        timeout 150 dbus-run-session -- "$0" "$program" 2>"$runtime/dbus.log" || status=$?
    [ "$status" -eq 0 ] || grep -v '^dbus-daemon' "$runtime/dbus.log" >&2 || true
    rm -rf "$runtime"
    exit "$status"
fi

QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$program" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true' EXIT
x_window="$(xdotool search --sync --onlyvisible --name '^KZRmoteur')"

bus="$(gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus --method org.a11y.Bus.GetAddress |
    sed "s/^('\(.*\)',)$/\1/")"
at() { gdbus call --address "$bus" --dest "$app" --object-path "$@"; }
text() { at "$1" --method org.freedesktop.DBus.Properties.Get org.a11y.atspi.Accessible "$2" | sed "s/^(<['\"]\(.*\)['\"]>,)$/\1/"; }
role() { at "$1" --method org.a11y.atspi.Accessible.GetRoleName | sed "s/^('\(.*\)',)$/\1/"; }
children() { at "$1" --method org.a11y.atspi.Accessible.GetChildren | grep -o "'/org/a11y/atspi/accessible/[^']*'" | tr -d "'"; }
# Clicks the middle of an accessible object, where AT-SPI says it is on the screen.
click() {
    local extents
    extents="$(at "$1" --method org.a11y.atspi.Component.GetExtents 0 | grep -o -- '-\?[0-9]\+' | tr '\n' ' ')"
    read -r x y width height <<<"$extents"
    xdotool mousemove $((x + width / 2)) $((y + height / 2)) click 1
}

# The program is the one client of the accessibility bus whose root has a child; wait for it.
app=""
for _ in $(seq 100); do
    for name in $(gdbus call --address "$bus" --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.ListNames | grep -o "':[0-9.]*'" | tr -d "'"); do
        app="$name"
        # The registry's own root, the desktop, lists the programs: it is not the program.
        if [ -n "$(children /org/a11y/atspi/accessible/root 2>/dev/null)" ] &&
            [ "$(role /org/a11y/atspi/accessible/root 2>/dev/null)" != "desktop frame" ]; then break 2; fi
        app=""
    done
    sleep 0.1
done
[ -n "$app" ] || { echo "FAIL: the program does not show on the accessibility bus"; exit 1; }

failures=0
expect() {
    if [ "$2" = "$3" ]; then
        echo "PASS: $1: $2"
    else
        echo "FAIL: $1: '$2' instead of '$3'"
        failures=$((failures + 1))
    fi
}

window="$(children /org/a11y/atspi/accessible/root | head -1)"
expect "the window's role" "$(role "$window")" "frame"
expect "the window's name" "$(text "$window" Name)" "KZRmoteur     Calcul des CVs de la carte KZR-310       V 2"

route="" address="" group="" unnamed=0
for child in $(children "$window"); do
    name="$(text "$child" Name)"
    case "$name" in
    "") unnamed=$((unnamed + 1)) ;;
    "Itinéraire initial M1") route="$child" ;;
    "Adresse de base") address="$child" ;;
    "installée sur") group="$child" ;;
    esac
done
expect "children without a name" "$unnamed" 0
if [ -z "$route" ] || [ -z "$address" ] || [ -z "$group" ]; then
    echo "FAIL: route box M1, address box or card group missing"
    exit 1
fi

buttons=()
for child in $(children "$group"); do buttons+=("$child"); done
expect "buttons in the card group" "${#buttons[@]}" 2
expect "the first card button" "$(text "${buttons[0]}" Name)" "KZR-300"

expect "route M1 at start" "$(text "$route" Description)" "Droite"
click "$route"
for _ in $(seq 50); do [ "$(text "$route" Description)" = "Gauche" ] && break; sleep 0.1; done
expect "route M1 after a click" "$(text "$route" Description)" "Gauche"

expect "address range at start" "$(text "$address" Description)" "de 1 à 1016"
click "${buttons[0]}"
for _ in $(seq 50); do [ "$(text "$address" Description)" = "de 1 à 1012" ] && break; sleep 0.1; done
expect "address range on the KZR-300" "$(text "$address" Description)" "de 1 à 1012"

# Text a screen reader inserts past the end of a box goes at its end, without a gap of spaces.
before="$(at "$address" --method org.a11y.atspi.Text.GetText -- 0 -1 | sed "s/^('\(.*\)',)$/\1/")"
at "$address" --method org.a11y.atspi.EditableText.InsertText 100000000 "'8'" 1 >/dev/null
expect "the address after an insertion far past its end" \
    "$(at "$address" --method org.a11y.atspi.Text.GetText -- 0 -1 | sed "s/^('\(.*\)',)$/\1/")" "${before}8"

# The window now shows a change: closing it, as a window manager asks, brings the question, which a
# screen reader reads and answers.
question() {
    local dialog=""
    for _ in $(seq 50); do
        for child in $(children /org/a11y/atspi/accessible/root); do
            [ "$(text "$child" Name)" = "Fermer la fenêtre" ] && dialog="$child"
        done
        [ -n "$dialog" ] && break
        sleep 0.1
    done
    [ -n "$dialog" ] || { echo "FAIL: no question when the changed window closes"; return 1; }
    # The buttons lie in the box's button row, one level down.
    local asked="" answer="" child inner
    for child in $(children "$dialog"); do
        for inner in "$child" $(children "$child"); do
            case "$(text "$inner" Name)" in
            "Enregistrer les modifications de la carte ?") asked=yes ;;
            "$1") answer="$inner" ;;
            esac
        done
    done
    expect "the question read" "$asked" yes
    [ -n "$answer" ] || { echo "FAIL: no button « $1 »"; return 1; }
    at "$answer" --method org.a11y.atspi.Action.DoAction 0 >/dev/null
}
python3 "$(dirname "$0")/fermeture_demandee.py" "$x_window"
question "Annuler"
sleep 0.5
expect "the window after « Annuler »" "$(kill -0 "$pid" 2>/dev/null && xdotool search --onlyvisible --name '^KZRmoteur' | head -1)" "$x_window"
python3 "$(dirname "$0")/fermeture_demandee.py" "$x_window"
question "Ne pas enregistrer"
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
status=0
if kill -0 "$pid" 2>/dev/null; then status=running; else wait "$pid" || status=$?; fi
expect "the program after « Ne pas enregistrer »" "$status" 0

[ "$failures" -eq 0 ]
