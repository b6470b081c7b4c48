#!/usr/bin/env bash
# Builds the fuzz target with clang's libFuzzer and runs it for a bounded time (seconds, default
# 60) from the committed corpus. Installs clang and its libFuzzer runtime when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
scripts/deps.sh fuzz
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKZR_FUZZ=ON >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target kzr_fuzz kzr_fuzz_dccex
# New inputs go to a scratch folder; the committed corpus only seeds the run.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# Without leak detection: clang 14's LeakSanitizer crashes ("Tracer caught signal 11") reading the
# dynamic TLS of this process with Debian 12's glibc. Leaks are checked by the sanitizer build of
# the tests (scripts/test.sh), whose GCC runtime reads it correctly; here the fuzzer still stops
# at any crash, memory error, undefined behaviour or broken invariant.
QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 \
    build-fuzz/tests/kzr_fuzz -detect_leaks=0 -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 \
    -artifact_prefix=build-fuzz/ "$work" tests/fuzz/corpus
# The DCC-EX station's stream parser, a tenth of the time.
mkdir -p "$work/dccex"
ASAN_OPTIONS=detect_leaks=0 build-fuzz/tests/kzr_fuzz_dccex -detect_leaks=0 -max_total_time="$(((seconds + 9) / 10))" \
    -artifact_prefix=build-fuzz/ "$work/dccex"
echo "fuzz: $seconds seconds without a finding"
