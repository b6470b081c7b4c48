#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test twice: in a plain build and under
# AddressSanitizer and UndefinedBehaviorSanitizer, the two side by side, each with a print system of
# its own (scripts/cups.sh) and its PDF test printer. While they run, builds the fuzz targets and
# builds and checks the Debian package; then fuzzes the window, the stations' frame parsers and the
# .kzr reader. Each step tells its time. The private print systems are stopped and removed however the
# run ends; the system's own print system, queues and default printer are never touched.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/tree.sh
scripts/deps.sh test

trees=(build build-sanitize)
times_file="$(mktemp)"
jobs="$(nproc)"
# The places the two trees' tests share, two per processor: most of a test's time is spent waiting
# (on the print system, a display server, a simulated station). A pipe holds a byte per free place
# (tests/place.sh), and a process of its own keeps it open, so that no test inherits it.
places="$(mktemp -d)"
place_count=$((2 * jobs))
places_kept=
pids=()
# A tree's tests still running when the script ends early (a build failed, an interruption) are
# stopped with everything they started.
stop_tree() {
    local child
    for child in $(pgrep -P "$1"); do stop_tree "$child"; done
    kill "$1" 2>/dev/null || true
}
stop_all() {
    local pid
    for pid in "${pids[@]}"; do stop_tree "$pid"; done
    for tree in "${trees[@]}"; do scripts/cups.sh stop "$PWD/$tree/cups"; done
    [ -z "$places_kept" ] || kill "$places_kept"
    rm -rf "$times_file" "$places"
}
trap stop_all EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP
mkfifo "$places/places"
sleep infinity <>"$places/places" &
places_kept=$!
printf 'p%.0s' $(seq "$place_count") >"$places/places"

# step NAME COMMAND...: runs the command, then tells how long it took and the processor time of the
# processes that ended meanwhile (a tree's tests, run in the background, count in the step they end in).
# times runs in this shell itself: in a subshell it would count only the subshell's processes.
processor_time() {
    awk 'NR == 2 { for (i = 1; i <= 2; i++) { split($i, t, /[ms]/); s += t[1] * 60 + t[2] } print s }' "$times_file"
}
step() {
    local name="$1" wall="$EPOCHREALTIME" processor step_status=0
    times >"$times_file"
    processor="$(processor_time)"
    shift
    "$@" || step_status=$?
    times >"$times_file"
    awk -v name="$name" -v wall="$wall" -v now="$EPOCHREALTIME" -v processor="$processor" -v after="$(processor_time)" \
        'BEGIN { printf "== %s: %.0f s, processor time %.0f s\n", name, now - wall, after - processor }'
    return "$step_status"
}

# Each tree's tests start as soon as it is built, with a print system of their own, while the next
# tree is built at a lower priority, so that the tests keep the margins of their bounds. Each tree's
# ctest may start a test in every place: as the two share the places, together they run no more tests
# at once than there are places, and the tree whose tests last longer takes the places the other leaves.
# The two trees show what their tests printed one after the other, once both have ended.
start_tests() {
    local tree="$1"
    [ ${#pids[@]} -gt 0 ] || tests_started="$EPOCHREALTIME"
    (
        eval "$(scripts/cups.sh start "$PWD/$tree/cups")"
        cd "$tree" && KZR_TEST_PLACES="$places/places" ctest --output-on-failure -j"$place_count"
    ) >"$tree/ctest.log" 2>&1 &
    pids+=($!)
}

# The two test trees keep only line tables for debugging: the sanitizers' reports and a debugger's
# backtraces still name each file and line, and the trees build faster. The sanitizer tree compiles
# each library's files together; the plain tree compiles them one by one, as a developer does. The
# plain tree is compiled by GCC, Debian's compiler and the one a person's build uses, the sanitizer
# tree by clang, so that both compilers' warnings (errors here) are seen on every run; GCC also
# builds the package (scripts/package-check.sh). A tree that exists keeps the compiler it was made with.
CC=gcc CXX=g++ configure_tree build -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 "${lld_linked[@]}"
step "build/ built" cmake --build build -j"$jobs"
start_tests build
CC=clang CXX=clang++ configure_tree build-sanitize -DCMAKE_BUILD_TYPE=Debug -DKZR_SANITIZE=ON -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DKZR_UNITY_LIBRARIES=ON \
    "${lld_linked[@]}"
step "build-sanitize/ built (beside the tests of build/)" nice -n 10 cmake --build build-sanitize -j"$jobs"
start_tests build-sanitize

# Meanwhile the fuzz targets are built and the package built and checked, at the same lower
# priority. A failure there is told once the tests have ended and shown theirs.
beside=true
step "fuzz targets built (beside the tests)" nice -n 10 scripts/fuzz.sh --build-only || beside=false
step "package built and checked (beside the tests)" nice -n 10 scripts/package-check.sh || beside=false

tests_status=0
wait_tests() {
    for i in "${!trees[@]}"; do
        wait "${pids[$i]}" || tests_status=1
        echo "== tests of ${trees[$i]}/"
        cat "${trees[$i]}/ctest.log"
    done
    awk -v started="$tests_started" -v now="$EPOCHREALTIME" 'BEGIN { printf "== tests of both trees: %.0f s\n", now - started }'
    pids=()
}
step "waiting for the tests" wait_tests
[ "$tests_status" -eq 0 ] || exit 1
"$beside" || { echo "building the fuzz targets or the package check failed (above)" >&2; exit 1; }

# The fuzzing comes last, with the machine to itself: each target runs for a given time, and would
# try fewer inputs on a busy machine.
step "fuzzing" scripts/fuzz.sh 60
