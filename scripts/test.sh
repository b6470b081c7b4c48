#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test twice: in a plain build and under
# AddressSanitizer and UndefinedBehaviorSanitizer, the two side by side, each with a print system of
# its own (scripts/cups.sh) and its PDF test printer. Then fuzzes the window and the stations' frame
# parsers and checks the Debian package. The private print systems are stopped and removed however
# the run ends; the system's own print system, queues and default printer are never touched.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test

trees=(build build-sanitize)
stop_all() {
    for tree in "${trees[@]}"; do scripts/cups.sh stop "$PWD/$tree/cups"; done
}
trap stop_all EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

jobs="$(nproc)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build -j"$jobs"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DKZR_SANITIZE=ON >/dev/null
cmake --build build-sanitize -j"$jobs"

# Most of a test's time is spent waiting (on the print system, a display server, a simulated
# station): the two trees run their tests at the same time, each with its own print system, and
# show what they printed one after the other.
pids=()
for tree in "${trees[@]}"; do
    (
        eval "$(scripts/cups.sh start "$PWD/$tree/cups")"
        cd "$tree" && ctest --output-on-failure -j"$jobs"
    ) >"$tree/ctest.log" 2>&1 &
    pids+=($!)
done
status=0
for i in "${!trees[@]}"; do
    wait "${pids[$i]}" || status=1
    echo "== tests of ${trees[$i]}/"
    cat "${trees[$i]}/ctest.log"
done
[ "$status" -eq 0 ] || exit 1

scripts/fuzz.sh 60
scripts/package-check.sh
