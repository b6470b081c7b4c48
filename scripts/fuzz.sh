#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer and runs each for a bounded time from its committed
# corpus: the window for the seconds given (default 60), each command station's frame parser for a
# sixth of that. The window's target runs on one core while the three parsers' run one after the other
# beside it. Installs clang and its libFuzzer runtime when they are missing.
# scripts/fuzz.sh --build-only builds the targets and runs nothing (scripts/test.sh builds them while
# the tests run).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/tree.sh
build_only=false
if [ "${1:-}" = --build-only ]; then
    build_only=true
    shift
fi
seconds="${1:-60}"
scripts/deps.sh fuzz
# Line tables only, enough for the sanitizers' reports to name the file and line.
CC=clang CXX=clang++ configure_tree build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKZR_FUZZ=ON -DKZR_UNITY_LIBRARIES=ON \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -gline-tables-only -DNDEBUG" "${lld_linked[@]}"
cmake --build build-fuzz -j"$(nproc)" --target kzr_fuzz kzr_fuzz_z21 kzr_fuzz_xpressnet kzr_fuzz_dccex
"$build_only" && exit 0

# New inputs go to a scratch folder; the committed corpus only seeds the run. A target still running
# when the script ends (a finding in another one, an interruption) is stopped.
work="$(mktemp -d)"
declare -A running=()
stop_running() {
    local pid
    for pid in "${running[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${running[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap stop_running EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Starts one target in the background; libFuzzer's progress goes to a log.
# Without leak detection: clang 14's LeakSanitizer crashes ("Tracer caught signal 11") reading the
# dynamic TLS of this process with Debian 12's glibc. Leaks are checked by the sanitizer build of
# the tests (scripts/test.sh), whose GCC runtime reads it correctly; here the fuzzer still stops
# at any crash, memory error, undefined behaviour or broken invariant.
start() {
    local target="$1" time="$2" corpus=("${@:3}")
    mkdir -p "$work/$target"
    QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 \
        "$(find build-fuzz -type f -name "$target" | head -n 1)" -detect_leaks=0 -max_total_time="$time" \
        -timeout=20 -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix=build-fuzz/ \
        "$work/$target" "${corpus[@]}" >"$work/$target.log" 2>&1 &
    running[$target]=$!
}

# Waits for one target and shows only libFuzzer's summary, or the whole log on a finding.
finish() {
    local target="$1" time="$2" log="$work/$1.log" status=0
    wait "${running[$target]}" || status=$?
    unset "running[$target]"
    if [ "$status" -ne 0 ]; then
        cat "$log" >&2
        echo "fuzz: $target found a fault, its input kept in build-fuzz/ (the log above names it)" >&2
        exit 1
    fi
    echo "fuzz: $target, $time seconds, $(sed -n 's/^stat::number_of_executed_units: *//p' "$log") inputs run, no finding"
}

start kzr_fuzz "$seconds" tests/fuzz/corpus
station=$((seconds / 6))
start kzr_fuzz_z21 "$station" tests/station/corpus_z21
finish kzr_fuzz_z21 "$station"
start kzr_fuzz_xpressnet "$station" tests/station/corpus_xpressnet
finish kzr_fuzz_xpressnet "$station"
start kzr_fuzz_dccex "$station"
finish kzr_fuzz_dccex "$station"
finish kzr_fuzz "$seconds"
