#!/usr/bin/env bash
# A first programming run as a screen reader follows it, through AT-SPI on an X server
# (tests/sous_ecran.sh xcb), against a simulated DCC-EX station on this machine: « Programmer la
# carte… » chosen in the window's menu, the address the station prints typed in the dialog's address
# box, « Écrire dans la carte » pressed and the warning answered with its « Écrire dans la carte »;
# once the run has ended, the bar's words, the report line and the table's rows are read: the
# window's CVs in the window's order, each with its state in words.
# Usage: tests/sous_ecran.sh xcb tests/lecteur_ecran_programmation.sh path/to/KZRcalcul path/to/kzr-station-simulee
set -euo pipefail
program="$1"
simulated_station="$2"

# shellcheck source=tests/atspi.sh
. "$(dirname "$0")/atspi.sh"
private_session "$@"

nbsp=$'\xc2\xa0'

# The program and the station, stopped by their process numbers whatever happens: a program that
# a signal does not end within 5 s is killed.
station="" pid=""
stop() {
    local process
    for process in $pid $station; do
        kill "$process" 2>/dev/null || continue
        for _ in $(seq 50); do kill -0 "$process" 2>/dev/null || break; sleep 0.1; done
        kill -KILL "$process" 2>/dev/null || true
        wait "$process" 2>/dev/null || true
    done
}
trap stop EXIT

# The station prints its address on its first line.
: >"$XDG_RUNTIME_DIR/station"
"$simulated_station" --protocole dcc-ex >"$XDG_RUNTIME_DIR/station" &
station=$!
url=""
for _ in $(seq 100); do
    url="$(head -1 "$XDG_RUNTIME_DIR/station")"
    [ -n "$url" ] && break
    sleep 0.1
done
case "$url" in
dcc-ex://127.0.0.1:*) ;;
*) echo "FAIL: the simulated station printed '$url', not its address"; exit 1 ;;
esac

QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$program" &
pid=$!
x_window="$(timeout 30 xdotool search --sync --onlyvisible --name '^KZRmoteur')"
find_program
window="$(children /org/a11y/atspi/accessible/root | head -1)"

# The window's menu, opened by the right button over the window as a person opens it, and its entry
# chosen by its underlined letter. The open menu is a window of its own, which AT-SPI does not list
# among the program's (a screen reader hears of it by its events): it is waited for on the X server.
click "$(named "$window" "installée sur")" 3
menu=""
for _ in $(seq 100); do
    menu="$(xdotool search --onlyvisible --classname '^KZRcalcul$' | grep -vx "$x_window" || true)"
    [ -n "$menu" ] && break
    sleep 0.1
done
[ -n "$menu" ] || { echo "FAIL: no menu after a right click on the window"; exit 1; }
xdotool key p
dialog="$(top_level "Programmer la carte")" || { echo "FAIL: no dialog after « Programmer la carte… »"; exit 1; }
# Clicked where AT-SPI says its controls are, once it is on the screen.
timeout 30 xdotool search --sync --onlyvisible --name '^Programmer la carte$' >/dev/null

# The station chosen as a person does: « Réseau, adresse : », then the address the station printed,
# typed in the box (a whole URL, which also sets the kind of station).
click "$(named "$dialog" "Réseau, adresse${nbsp}:")"
address="$(named "$dialog" "Adresse réseau de la centrale")"
click "$address"
xdotool key ctrl+a type --delay 20 "$url"
for _ in $(seq 100); do [ "$(contents "$address")" = "$url" ] && break; sleep 0.1; done
expect "the address typed" "$(contents "$address")" "$url"

at "$(named "$dialog" "Écrire dans la carte")" --method org.a11y.atspi.Action.DoAction 0 >/dev/null
warning="$(top_level "Voie de programmation")" || { echo "FAIL: no warning before the first write"; exit 1; }
at "$(named "$warning" "Écrire dans la carte")" --method org.a11y.atspi.Action.DoAction 0 >/dev/null

# The run ends on the bar's words, which a screen reader reads with the report line below the table.
bar="$(named "$dialog" "Progression")"
words=""
for _ in $(seq 600); do
    words="$(text "$bar" Description)"
    case "$words" in "Écriture terminée"* | "Écriture arrêtée"* | "Écriture annulée"*) break ;; esac
    sleep 0.1
done
expect "the bar's words" "$words" "Écriture terminée${nbsp}: carte vérifiée"
expect "the bar filled" "$(at "$bar" --method org.freedesktop.DBus.Properties.Get org.a11y.atspi.Value CurrentValue)" \
    "$(at "$bar" --method org.freedesktop.DBus.Properties.Get org.a11y.atspi.Value MaximumValue)"
# The report line names the CVs written and those already right, each once.
report="$(text "$(named "$dialog" "Compte rendu")" Description)"
cvs_after() { sed -n "s/.*$1\([^.]*\)\..*/\1/p" <<<"$report" | grep -o 'CV[0-9]*' | sort | tr '\n' ' '; }
expect "the CVs the report line says written" "$(cvs_after "Carte programmée${nbsp}: ")" "CV1 CV35 "
expect "the CVs the report line says right" "$(cvs_after "Déjà à la bonne valeur, non réécrites${nbsp}: ")" "CV37 CV39 CV9 "

# The table as a screen reader reads it, cell by cell: the window's CVs in the window's order, the
# values before, written and read back, and each CV's state in words. The simulated card starts at 0.
table="$(named "$dialog" "CV de la carte")"
object() { grep -o "/org/a11y/atspi/accessible/[0-9]*"; }
row() {
    local column cells=()
    for column in 0 1 2 3 4; do
        cells+=("$(text "$(at "$table" --method org.a11y.atspi.Table.GetAccessibleAt "$1" "$column" | object)" Name)")
    done
    local IFS="|"
    echo "${cells[*]}"
}
headers=()
for column in 0 1 2 3 4; do
    headers+=("$(text "$(at "$table" --method org.a11y.atspi.Table.GetColumnHeader "$column" | object)" Name)")
done
expect "the table's columns" "$(IFS="|"; echo "${headers[*]}")" "CV|Avant|Écrite|Relue|État"
rows=(
    "CV1|0|1|1|vérifiée"
    "CV9|0|||déjà juste"
    "CV35|0|255|255|vérifiée"
    "CV37|0|||déjà juste"
    "CV39|0|||déjà juste"
)
expect "the table's rows" "$(at "$table" --method org.freedesktop.DBus.Properties.Get org.a11y.atspi.Table NRows)" \
    "(<${#rows[@]}>,)"
for i in "${!rows[@]}"; do
    expect "row $((i + 1))" "$(row "$i")" "${rows[$i]}"
done

# « Fermer », then the window closed as a window manager asks: the window was not changed by the
# run, so the program ends at once, without a question.
at "$(named "$dialog" "Fermer")" --method org.a11y.atspi.Action.DoAction 0 >/dev/null
for _ in $(seq 100); do [ "$(children /org/a11y/atspi/accessible/root | wc -l)" -eq 1 ] && break; sleep 0.1; done
python3 "$(dirname "$0")/fermeture_demandee.py" "$x_window"
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
status=0
if kill -0 "$pid" 2>/dev/null; then status=running; else wait "$pid" || status=$?; fi
pid=""
expect "the program after the window is closed" "$status" 0

[ "$failures" -eq 0 ]
