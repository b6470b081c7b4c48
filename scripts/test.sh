#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test twice: in a plain build and under
# AddressSanitizer and UndefinedBehaviorSanitizer, the two side by side, each with a print system of
# its own (scripts/cups.sh) and its PDF test printer. While they run, builds the fuzz targets and
# fuzzes the window and the stations' frame parsers, and builds and checks the Debian package. Each
# step tells its time. The private print systems are stopped and removed however the run ends; the
# system's own print system, queues and default printer are never touched.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/tree.sh
scripts/deps.sh test

trees=(build build-sanitize)
times_file="$(mktemp)"
fuzz_log="$(mktemp)"
fuzz_pid=
stop_all() {
    if [ -n "$fuzz_pid" ]; then
        kill "$fuzz_pid" 2>/dev/null || true
        wait "$fuzz_pid" 2>/dev/null || true
    fi
    for tree in "${trees[@]}"; do scripts/cups.sh stop "$PWD/$tree/cups"; done
    rm -f "$times_file" "$fuzz_log"
}
trap stop_all EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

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

# The two test trees keep only line tables for debugging: the sanitizers' reports and a debugger's
# backtraces still name each file and line, and the trees build faster. The sanitizer tree compiles
# each library's files together; the plain tree compiles them one by one, as a developer does.
jobs="$(nproc)"
configure_tree build -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 "${lld_linked[@]}"
step "build/ built" cmake --build build -j"$jobs"
configure_tree build-sanitize -DCMAKE_BUILD_TYPE=Debug -DKZR_SANITIZE=ON -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DKZR_UNITY_LIBRARIES=ON \
    "${lld_linked[@]}"
step "build-sanitize/ built" cmake --build build-sanitize -j"$jobs"

# Most of a test's time is spent waiting (on the print system, a display server, a simulated
# station): the two trees run their tests at the same time, each with its own print system, and
# show what they printed one after the other.
tests_started="$EPOCHREALTIME"
pids=()
for tree in "${trees[@]}"; do
    (
        eval "$(scripts/cups.sh start "$PWD/$tree/cups")"
        cd "$tree" && ctest --output-on-failure -j"$jobs"
    ) >"$tree/ctest.log" 2>&1 &
    pids+=($!)
done

# Meanwhile the fuzz targets are built, the package built and checked, and then the fuzzing started,
# at a lower priority than the tests so that those that time something are not slowed. The fuzzing
# comes last so that the compilers do not take its processors: each fuzz target runs for a given
# time, and tries fewer inputs when the machine is busy. A failure there is told once the tests have
# ended and shown theirs.
beside=true
step "fuzz targets built (beside the tests)" nice -n 10 scripts/fuzz.sh --build-only || beside=false
step "package built and checked (beside the tests)" nice -n 10 scripts/package-check.sh || beside=false
fuzz_status=0
if "$beside"; then
    fuzz_started="$EPOCHREALTIME"
    nice -n 10 scripts/fuzz.sh 60 >"$fuzz_log" 2>&1 &
    fuzz_pid=$!
fi

tests_status=0
wait_tests() {
    for i in "${!trees[@]}"; do
        wait "${pids[$i]}" || tests_status=1
        echo "== tests of ${trees[$i]}/"
        cat "${trees[$i]}/ctest.log"
    done
    awk -v started="$tests_started" -v now="$EPOCHREALTIME" 'BEGIN { printf "== tests of both trees: %.0f s\n", now - started }'
}
step "waiting for the tests" wait_tests
[ "$tests_status" -eq 0 ] || exit 1

wait_fuzzing() {
    [ -n "$fuzz_pid" ] || return 0
    wait "$fuzz_pid" || fuzz_status=1
    fuzz_pid=
    echo "== fuzzing (beside the tests)"
    cat "$fuzz_log"
    awk -v started="$fuzz_started" -v now="$EPOCHREALTIME" 'BEGIN { printf "== fuzzing: %.0f s\n", now - started }'
}
step "waiting for the fuzzing" wait_fuzzing
"$beside" || { echo "building the fuzz targets or the package check failed (above)" >&2; exit 1; }
[ "$fuzz_status" -eq 0 ] || exit 1
