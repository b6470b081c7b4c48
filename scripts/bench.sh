#!/usr/bin/env bash
# Builds and runs the benchmark in a release build; prints the figures, the ratios and whether
# each target is met (exit status 1 when one is missed).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh bench
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench -j"$(nproc)" --target kzr_bench
QT_QPA_PLATFORM=offscreen build-bench/kzr_bench "$@"
