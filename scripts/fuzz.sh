#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer and runs each for a bounded time from its committed
# corpus: the window for the seconds given (default 60), each command station's frame parser for a
# sixth of that. Installs clang and its libFuzzer runtime when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
scripts/deps.sh fuzz
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKZR_FUZZ=ON >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target kzr_fuzz kzr_fuzz_z21 kzr_fuzz_xpressnet kzr_fuzz_dccex
# New inputs go to a scratch folder; the committed corpus only seeds the run.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Runs one target; libFuzzer's progress goes to a log, and only its summary is shown, or the whole
# log on a finding.
# Without leak detection: clang 14's LeakSanitizer crashes ("Tracer caught signal 11") reading the
# dynamic TLS of this process with Debian 12's glibc. Leaks are checked by the sanitizer build of
# the tests (scripts/test.sh), whose GCC runtime reads it correctly; here the fuzzer still stops
# at any crash, memory error, undefined behaviour or broken invariant.
fuzz() {
    local target="$1" time="$2" corpus="${3:-}" log="$work/$1.log"
    mkdir -p "$work/$target"
    if ! QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 \
        "$(find build-fuzz -type f -name "$target" | head -n 1)" -detect_leaks=0 -max_total_time="$time" \
        -timeout=20 -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix=build-fuzz/ \
        "$work/$target" $corpus >"$log" 2>&1; then
        cat "$log" >&2
        echo "fuzz: $target found a fault, its input kept in build-fuzz/ (the log above names it)" >&2
        exit 1
    fi
    echo "fuzz: $target, $time seconds, $(sed -n 's/^stat::number_of_executed_units: *//p' "$log") inputs run, no finding"
}

fuzz kzr_fuzz "$seconds" tests/fuzz/corpus
fuzz kzr_fuzz_z21 $((seconds / 6)) tests/station/corpus_z21
fuzz kzr_fuzz_xpressnet $((seconds / 6)) tests/station/corpus_xpressnet
fuzz kzr_fuzz_dccex $((seconds / 6))
