#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer and runs each for a bounded processor time from its
# committed corpus: the window, each command station's frame parser, the configuration file's reader,
# the JMRI roster entry's reader and the layout file's parser, each for the seconds given (default 60;
# the benchmark gives 300). The window's target runs on every core at once, for its time shared out
# among them; then the six parsers run together.
# Installs clang and its libFuzzer runtime when they are missing.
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
cmake --build build-fuzz -j"$(nproc)" --target kzr_fuzz kzr_fuzz_z21 kzr_fuzz_xpressnet kzr_fuzz_dccex \
    kzr_fuzz_configuration kzr_fuzz_jmri kzr_fuzz_reseau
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

# start NAME TARGET SECONDS CORPUS...: starts one fuzzing process of TARGET in the background, its
# progress in a log. Processes of one target share its scratch folder, where each finds what the
# others added (libFuzzer reads the folder again every second).
# Without leak detection: clang 14's LeakSanitizer crashes ("Tracer caught signal 11") reading the
# dynamic TLS of a fuzzing process with Debian 12's glibc. Leaks are checked by the sanitizer build of
# the tests (scripts/test.sh); here the fuzzer still stops at any crash, memory error, undefined
# behaviour or broken invariant.
start() {
    local name="$1" target="$2" time="$3" corpus=("${@:4}")
    mkdir -p "$work/$target"
    QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 \
        "$(find build-fuzz -type f -name "$target" | head -n 1)" -detect_leaks=0 -max_total_time="$time" \
        -timeout=20 -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix=build-fuzz/ \
        "$work/$target" "${corpus[@]}" >"$work/$name.log" 2>&1 &
    running[$name]=$!
}

# finish TARGET SECONDS NAME...: waits for the processes of one target and shows only libFuzzer's
# summary, or a process's whole log on a finding.
finish() {
    local target="$1" time="$2" name status inputs=0
    shift 2
    for name in "$@"; do
        status=0
        wait "${running[$name]}" || status=$?
        unset "running[$name]"
        if [ "$status" -ne 0 ]; then
            cat "$work/$name.log" >&2
            echo "fuzz: $target found a fault, its input kept in build-fuzz/ (the log above names it)" >&2
            exit 1
        fi
        inputs=$((inputs + $(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$name.log")))
    done
    echo "fuzz: $target, $time s of processor time, $inputs inputs run, no finding"
}

# The window: one process per core, sharing the target's seconds of processor time.
cores="$(nproc)"
windows=()
for ((core = 1; core <= cores; core++)); do
    start "kzr_fuzz.$core" kzr_fuzz $(((seconds + cores - 1) / cores)) tests/fuzz/corpus
    windows+=("kzr_fuzz.$core")
done
finish kzr_fuzz "$seconds" "${windows[@]}"

# The six parsers at once, each for the seconds of processor time: on fewer than six cores they run
# longer, each with its share of the processors.
station="$seconds"
parsers=6
station_time=$(((station * parsers + cores - 1) / cores))
[ "$station_time" -ge "$station" ] || station_time="$station"
start kzr_fuzz_z21 kzr_fuzz_z21 "$station_time" tests/station/corpus_z21
start kzr_fuzz_xpressnet kzr_fuzz_xpressnet "$station_time" tests/station/corpus_xpressnet
start kzr_fuzz_dccex kzr_fuzz_dccex "$station_time" tests/fuzz/corpus_dccex
start kzr_fuzz_configuration kzr_fuzz_configuration "$station_time" tests/fuzz/corpus_configuration
start kzr_fuzz_jmri kzr_fuzz_jmri "$station_time" tests/fuzz/corpus_jmri
start kzr_fuzz_reseau kzr_fuzz_reseau "$station_time" tests/fuzz/corpus_reseau
finish kzr_fuzz_z21 "$station" kzr_fuzz_z21
finish kzr_fuzz_xpressnet "$station" kzr_fuzz_xpressnet
finish kzr_fuzz_dccex "$station" kzr_fuzz_dccex
finish kzr_fuzz_configuration "$station" kzr_fuzz_configuration
finish kzr_fuzz_jmri "$station" kzr_fuzz_jmri
finish kzr_fuzz_reseau "$station" kzr_fuzz_reseau
