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

# shellcheck source=tests/atspi.sh
. "$(dirname "$0")/atspi.sh"
private_session "$@"

QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$program" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true' EXIT
x_window="$(xdotool search --sync --onlyvisible --name '^KZRmoteur')"

find_program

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
before="$(contents "$address")"
at "$address" --method org.a11y.atspi.EditableText.InsertText 100000000 "'8'" 1 >/dev/null
expect "the address after an insertion far past its end" \
    "$(contents "$address")" "${before}8"

# The window now shows a change: closing it, as a window manager asks, brings the question, which a
# screen reader reads and answers.
question() {
    local dialog answer
    dialog="$(top_level "Fermer la fenêtre")" || { echo "FAIL: no question when the changed window closes"; return 1; }
    expect "the question read" "$(named "$dialog" "Enregistrer les modifications de la carte ?" >/dev/null && echo yes)" yes
    answer="$(named "$dialog" "$1")" || { echo "FAIL: no button « $1 »"; return 1; }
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
