#!/usr/bin/env bash
# Installs what is missing, starts a print system of the tests' own (scripts/cups.sh) with its PDF
# test printer, builds, and runs every test twice: in a plain build and under AddressSanitizer and
# UndefinedBehaviorSanitizer. Then fuzzes the window for a minute and checks the Debian package.
# The private print system is stopped and removed however the run ends; the system's own print
# system, queues and default printer are never touched.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test

cups_dir="$PWD/build/cups"
trap 'scripts/cups.sh stop "$cups_dir"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP
eval "$(scripts/cups.sh start "$cups_dir")"

jobs="$(nproc)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build -j"$jobs"
(cd build && ctest --output-on-failure -j"$jobs")

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DKZR_SANITIZE=ON >/dev/null
cmake --build build-sanitize -j"$jobs"
(cd build-sanitize && ctest --output-on-failure -j"$jobs")

scripts/fuzz.sh 60
scripts/package-check.sh
