#!/usr/bin/env bash
# Each command of the README that starts the simulated station works as written: it prints the address to
# give to --station on its first line, then serves until it is stopped.
# Usage: tests/readme_station.sh README.md path/to/kzr-station-simulee
set -euo pipefail
readme="$1"
program="$2"
mapfile -t commands < <(sed -n 's/^build-release\/kzr-station-simulee \([^#]*\).*/\1/p' "$readme")
[ ${#commands[@]} -gt 0 ] || { echo "no kzr-station-simulee command in $readme" >&2; exit 1; }
scratch="$(mktemp -d)"
station=""
cleanup() {
    [ -n "$station" ] && kill "$station" 2>/dev/null && wait "$station" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT
failed=0
for arguments in "${commands[@]}"; do
    mkfifo "$scratch/out"
    # shellcheck disable=SC2086 # the README's arguments, split as the shell splits them
    "$program" $arguments >"$scratch/out" 2>"$scratch/err" &
    station=$!
    address=""
    # The first line, waited for (a bound that holds on a loaded machine), not slept for.
    read -r -t 60 address <"$scratch/out" || true
    kill "$station" 2>/dev/null || true
    wait "$station" 2>/dev/null || true
    station=""
    rm -f "$scratch/out"
    if [[ "$address" =~ ^(dcc-ex|z21|xpressnet):(//127\.0\.0\.1:[0-9]+|/dev/pts/[0-9]+)$ ]]; then
        echo "ok: kzr-station-simulee $arguments -> $address"
    else
        echo "FAILED: kzr-station-simulee $arguments -> « $address »: $(cat "$scratch/err")" >&2
        failed=1
    fi
done
exit "$failed"
