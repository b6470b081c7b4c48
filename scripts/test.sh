#!/usr/bin/env bash
# Installs what is missing, starts the print system with its PDF test printer, builds, and runs
# every test twice: in a plain build and under AddressSanitizer and UndefinedBehaviorSanitizer.
# Then fuzzes the window for a minute where clang is installed, builds the Debian package,
# installs it and starts the installed program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
KZR_PDF_OUTPUT="$(scripts/cups.sh | tail -n 1)"
export KZR_PDF_OUTPUT

jobs="$(nproc)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build -j"$jobs"
(cd build && ctest --output-on-failure)

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DKZR_SANITIZE=ON >/dev/null
cmake --build build-sanitize -j"$jobs"
(cd build-sanitize && ctest --output-on-failure)

scripts/fuzz.sh 60
scripts/package-check.sh
