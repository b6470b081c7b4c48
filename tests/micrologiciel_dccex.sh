#!/usr/bin/env bash
# The program from its command line against the DCC-EX firmware itself (CommandStation-EX, built
# unchanged for an Arduino Mega and run in an emulator by ../shared/dccex-station, which decodes the
# tracks' DCC signals and puts a decoder on the programming track). Every answer, retry and timing is
# the firmware's own.
#
#   micrologiciel_dccex.sh KZRCALCUL WORK CASE
#
# WORK keeps the firmware built once (about a minute) for the cases that follow. CASE: ecriture,
# ecriture_4, lecture, sans_carte, bit_colle, court_circuit, court_circuit_4, moteurs. Where the
# station's folder or the emulator's packages are missing, the case is skipped (status 77) with a
# line saying so.
set -uo pipefail
kzr="$1"
work="$2"
case="$3"
here="$(cd "$(dirname "$0")" && pwd)"
station="${KZR_DCCEX_STATION:-$here/../../shared/dccex-station}"

skip() {
    echo "essai « $case » contre le micrologiciel DCC-EX sauté : $1"
    exit 77
}
fail() {
    echo "ÉCHEC ($case) : $1" >&2
    for file in cmd rc time stdout.txt stderr.txt megasim.txt; do
        [ -f "$run/$file" ] && { echo "== $file"; tail -n 40 "$run/$file"; } >&2
    done
    [ -f "$run/uart.log" ] && { echo "== uart.log (fin)"; tail -n 60 "$run/uart.log"; } >&2
    exit 1
}

[ -x "$station/run.sh" ] || skip "$station absent"
for tool in avr-gcc avr-g++ avr-objcopy gcc; do
    command -v "$tool" >/dev/null || skip "$tool absent (scripts/deps.sh test l’installe)"
done
[ -f /usr/include/simavr/sim_avr.h ] || skip "libsimavr-dev absent (scripts/deps.sh test l’installe)"
[ -d /usr/share/arduino/hardware/arduino/avr/cores/arduino ] ||
    skip "arduino-core-avr absent (scripts/deps.sh test l’installe)"

export WORK="$work"
mkdir -p "$WORK"
# The firmware of each version and the emulator, built once whichever case comes first; the cases of
# one tree wait for it in turn.
(
    flock 9
    for tag in v5.6.0-Prod v4.1.6-Prod; do
        if [ ! -f "$WORK/fw-$tag/CommandStation-EX.elf" ]; then
            DCCEX_TAG="$tag" JOBS="${JOBS:-4}" "$station/build-firmware.sh" >"$WORK/build-$tag.log" 2>&1 ||
                { cat "$WORK/build-$tag.log" >&2; exit 1; }
        fi
    done
    if [ ! -x "$WORK/megasim" ]; then
        "$station/build-megasim.sh" >"$WORK/build-megasim.log" 2>&1 || { cat "$WORK/build-megasim.log" >&2; exit 1; }
    fi
) 9>"$WORK/build.lock" || { echo "ÉCHEC ($case) : le micrologiciel ou l’émulateur ne se construit pas" >&2; exit 1; }

card="$WORK/carte-$case.kzr"
cat >"$card" <<'EOF'
{
  "format": "KZRcalcul",
  "version": 1,
  "carte": "KZR-300",
  "numero_carte": "",
  "adresse_base": 301,
  "moteurs": [
    {"aiguille": "", "dcc": true, "inversion": false, "itineraire": "Droite"},
    {"aiguille": "", "dcc": true, "inversion": true, "itineraire": "Droite"},
    {"aiguille": "", "dcc": true, "inversion": false, "itineraire": "Droite"},
    {"aiguille": "", "dcc": true, "inversion": false, "itineraire": "Droite"},
    {"aiguille": "", "dcc": true, "inversion": true, "itineraire": "Droite"},
    {"aiguille": "", "dcc": true, "inversion": false, "itineraire": "Droite"},
    {"aiguille": "", "dcc": true, "inversion": false, "itineraire": "Droite"},
    {"aiguille": "", "dcc": true, "inversion": false, "itineraire": "Droite"},
    {"aiguille": "", "dcc": true, "inversion": false, "itineraire": "Droite"},
    {"aiguille": "", "dcc": true, "inversion": false, "itineraire": "Droite"},
    {"aiguille": "", "dcc": true, "inversion": false, "itineraire": "Droite"},
    {"aiguille": "", "dcc": true, "inversion": false, "itineraire": "Droite"}
  ],
  "cv": {"CV1": 45, "CV9": 1, "CV35": 255, "CV36": 15, "CV37": 18, "CV38": 0, "CV39": 0, "CV40": 0}
}
EOF
cvs="CV1=45 CV9=1 CV35=255 CV36=15 CV37=18"

# One run of the program through the station's own runner: OPTIONS for the emulator, then the
# program's arguments. The runner leaves everything it saw in $WORK/runs/CASE.
run="$WORK/runs/$case"
firmware() {
    ELF="$WORK/fw-$1/CommandStation-EX.elf"
    export ELF
}
station_run() {
    KZR="$kzr" BOOT_WAIT=3 "$station/run.sh" "$case" "$@" || fail "le lanceur de la centrale a échoué"
    status="$(cat "$run/rc")"
    seconds="$(cat "$run/time")"
    echo "$case : statut $status en $seconds s"
}
expect_status() { [ "$status" = "$1" ] || fail "statut $status, attendu $1"; }
# The program's French spaces (non-breaking before « : », thin ones inside « ») compared as spaces.
expect_said() {
    sed 's/\xc2\xa0/ /g; s/\xe2\x80\xaf/ /g' "$run/stderr.txt" | grep -qF -- "$1" || fail "le programme n’a pas dit « $1 »"
}
# A failure that the firmware shows at once is named well before the operation's bound (20 s), with
# a margin for an emulator slowed down by a loaded machine.
expect_within() {
    awk -v s="$seconds" -v most="$1" 'BEGIN { exit !(s < most) }' || fail "$seconds s, au plus $1 s attendues"
}
expect_card_holds() {
    local cv
    for cv in $cvs; do
        grep -qx "$cv" "$run/cv.txt" || fail "la carte ne tient pas $cv (cv.txt : $(tr '\n' ' ' <"$run/cv.txt"))"
    done
}

firmware v5.6.0-Prod
case "$case" in
ecriture | ecriture_4)
    [ "$case" = ecriture_4 ] && firmware v4.1.6-Prod
    station_run "--decoder --cv 1=3" --write "$card" --station dcc-ex:@PTY@
    expect_status 0
    expect_said "Carte programmée : CV35, CV36, CV37, CV1, CV9 écrites et relues."
    expect_card_holds
    ;;
lecture)
    station_run "--decoder --cv 1=45,9=1,35=255,36=15,37=18" \
        --read --station dcc-ex:@PTY@ --card KZR-300 --output "$run.kzr"
    expect_status 0
    expect_said "Carte lue : CV1, CV9, CV35, CV36, CV37, CV38, CV39, CV40."
    grep -qF '"cv": {"CV1": 45, "CV9": 1, "CV35": 255, "CV36": 15, "CV37": 18, "CV38": 0, "CV39": 0, "CV40": 0}' \
        "$run.kzr" || fail "la configuration lue n’a pas les CV de la carte"
    ;;
sans_carte)
    station_run "" --write "$card" --station dcc-ex:@PTY@
    expect_status 1
    expect_said "la carte n’a pas répondu (pas d’acquittement)"
    expect_said "Aucune CV n’a été écrite."
    expect_within 10
    ;;
bit_colle)
    # Bit 1 of CV37 stays 0: 18 is read back 16.
    station_run "--decoder --cv 1=3 --stuck 37:1:0" --write "$card" --station dcc-ex:@PTY@
    expect_status 1
    expect_said "CV37 relue 16, attendue 18"
    ;;
court_circuit | court_circuit_4)
    # 5.x never answers while the short lasts; 4.1.6 tells the overload as well.
    [ "$case" = court_circuit_4 ] && firmware v4.1.6-Prod
    station_run "--decoder --prog-load-ma 2500" --write "$card" --station dcc-ex:@PTY@
    expect_status 1
    expect_said "court-circuit"
    expect_said "Aucune CV n’a été écrite."
    expect_within 10
    ;;
moteurs)
    # Every motor on « Gauche » then « Droite »: on the main track, each output address of the
    # program's table activated with direction bit 0, then 1, in the table's order.
    PRE_SEND='<1 MAIN>' station_run "" --throw "$card" --motor all --station dcc-ex:@PTY@
    expect_status 0
    expect_said "12 moteurs essayés : la centrale a pris chaque commande"
    wanted="$(awk -F'\t' 'NR > 1 && $3 ~ /^[0-9]+$/ { print $3 " 0"; print $3 " 1" }' "$run/stdout.txt")"
    seen="$(sed -n 's/.*MAIN accessory .*output address \([0-9]*\) .*direction bit \([01]\), activate$/\1 \2/p' \
        "$run/dcc.log")"
    [ -n "$wanted" ] || fail "pas de tableau des moteurs sur la sortie standard"
    [ "$wanted" = "$seen" ] || fail "paquets sur la voie : $(echo "$seen" | tr '\n' ,) ; attendus : $(echo "$wanted" | tr '\n' ,)"
    ;;
*)
    echo "cas inconnu : $case" >&2
    exit 2
    ;;
esac
echo "$case : conforme"
