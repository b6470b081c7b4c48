#!/usr/bin/env bash
# Builds and runs the benchmark in a release build; prints the figures, the ratios and whether
# each target is met (exit status 1 when one is missed). The print system is started with its PDF
# test printer (scripts/cups.sh), and an X server (Xvfb) for the start-up figures under X; then runs
# the fuzz targets for longer than the tests do.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh bench
scripts/cups.sh >/dev/null
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench -j"$(nproc)" --target kzr_bench kzr_bench_programmation
# Xvfb takes the first free display number and writes it when it is ready.
displayfile="$(mktemp)"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$displayfile" >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; rm -f "$displayfile"' EXIT
for _ in $(seq 100); do [ -s "$displayfile" ] && break; sleep 0.1; done
status=0
DISPLAY=":$(cat "$displayfile")" build-bench/kzr_bench "$@" || status=$?
build-bench/kzr_bench_programmation || status=$?
# Then each fuzz target for five minutes of processor time (KZR_BENCH_FUZZ_SECONDS), longer than the
# test run's minute: some faults take hundreds of thousands of inputs to find.
scripts/fuzz.sh "${KZR_BENCH_FUZZ_SECONDS:-300}" || status=$?
exit "$status"
