#!/usr/bin/env bash
# Builds and runs the benchmark in a release build; prints the figures, the ratios and whether
# each target is met (exit status 1 when one is missed). The print system is started with its PDF
# test printer (scripts/cups.sh), and an X server (Xvfb) for the start-up figures under X. The
# stations' kernel tables (tests/station/test_kernels.cpp) are timed whole: on the clock they move,
# they take under a second in all. Then runs the fuzz targets for longer than the tests do.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh bench
scripts/cups.sh >/dev/null
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench -j"$(nproc)" --target kzr_bench kzr_bench_programmation test_kernels
# Xvfb takes the first free display number and writes it when it is ready.
displayfile="$(mktemp)"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$displayfile" >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; rm -f "$displayfile"' EXIT
for _ in $(seq 100); do [ -s "$displayfile" ] && break; sleep 0.1; done
status=0
DISPLAY=":$(cat "$displayfile")" build-bench/kzr_bench "$@" || status=$?
build-bench/kzr_bench_programmation || status=$?
# The kernel tables, best of three runs.
best=
for _ in 1 2 3; do
    start="$(date +%s%N)"
    build-bench/test_kernels >/dev/null || status=$?
    elapsed=$((($(date +%s%N) - start) / 1000000))
    if [ -z "$best" ] || [ "$elapsed" -lt "$best" ]; then best="$elapsed"; fi
done
cases="$(build-bench/test_kernels --gtest_list_tests | grep -c '^  ')"
met=met
if [ "$best" -ge 1000 ]; then met=missed; status=1; fi
printf '  the kernel tables, %d cases                  %8d ms (target 1000 ms: %s)\n' "$cases" "$best" "$met"
# Then each fuzz target for five minutes of processor time (KZR_BENCH_FUZZ_SECONDS), longer than the
# test run's minute: some faults take hundreds of thousands of inputs to find.
scripts/fuzz.sh "${KZR_BENCH_FUZZ_SECONDS:-300}" || status=$?
exit "$status"
