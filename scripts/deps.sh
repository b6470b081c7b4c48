#!/usr/bin/env bash
# Installs the Debian packages that the project needs and that are missing, and nothing else.
# Usage: scripts/deps.sh run|test|bench
set -euo pipefail

run_packages=(cmake g++ make qt6-base-dev libgl-dev qt6-translations-l10n fonts-liberation2 fonts-dejavu-core)
test_packages=("${run_packages[@]}" cups cups-client cups-filters poppler-utils desktop-file-utils appstream dpkg-dev)

bench_packages=("${run_packages[@]}" libbenchmark-dev)

case "${1:-run}" in
run) wanted=("${run_packages[@]}") ;;
test) wanted=("${test_packages[@]}") ;;
bench) wanted=("${bench_packages[@]}") ;;
*) echo "usage: $0 run|test|bench" >&2; exit 2 ;;
esac

missing=()
for package in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
