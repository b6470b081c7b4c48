#!/usr/bin/env bash
# Installs the Debian packages that the project needs and that are missing, and nothing else.
# Usage: scripts/deps.sh run|test|package|fuzz|bench|first-window
set -euo pipefail

# qt6-wayland lets the window open natively on a Wayland desktop (without it Qt goes through XWayland).
# qt6-serialport-dev: command stations on a USB serial port (the programming module, loaded on demand).
run_packages=(cmake g++ make qt6-base-dev qt6-serialport-dev libgl-dev libcups2-dev qt6-wayland qt6-translations-l10n
    fonts-liberation2 fonts-dejavu-core)
# The package step needs file and dpkg-dev: cpack reads the program's library dependencies with them;
# lintian, desktop-file-utils and appstream check the package, and xdg-mime (with gio and
# shared-mime-info) which program opens a .kzr file.
package_packages=("${run_packages[@]}" file dpkg-dev lintian desktop-file-utils appstream shared-mime-info xdg-utils
    libglib2.0-bin)
# The fuzz targets are built with clang and its libFuzzer runtime, and linked with lld. clang's
# sanitizers name the functions of a report with llvm-symbolizer (package llvm): without it they name
# none, and the tests' leak suppressions, which name a function, match nothing.
fuzz_packages=("${run_packages[@]}" libgtest-dev clang libclang-rt-14-dev llvm lld)
# The tests print through CUPS and read the page back, and start the window under a Wayland
# compositor (weston) and an X server (Xvfb) as well as headless; on the X server they read its
# name (xprop) and what a screen reader is told through AT-SPI on a D-Bus session of their own (gdbus);
# strace watches the programs that the window starts (none); python3 plays a print system that never
# answers; pgrep (procps) finds the processes a program or a test run started. The trees are built
# with Ninja and through ccache, which keeps what was compiled for the next run, and linked with lld
# (scripts/tree.sh); the sanitizer tree is compiled by clang, whose sanitizers need llvm-symbolizer
# (above). clang-format checks that every C++ file is laid out as .clang-format says. The tests
# against the DCC-EX firmware build it for an Arduino Mega with avr-gcc and the Arduino core, and run
# it in simavr (../shared/dccex-station/README.md). xmllint and xsltproc check the files written for
# JMRI against JMRI's schemas (tests/test_jmri.cpp).
test_packages=("${package_packages[@]}" libgtest-dev clang libclang-rt-14-dev llvm cups cups-client cups-filters poppler-utils
    weston xvfb xdotool x11-utils at-spi2-core dbus-bin dbus-daemon dbus-session-bus-common libglib2.0-bin strace
    python3 procps ninja-build ccache lld clang-format libxml2-utils xsltproc
    simavr libsimavr-dev libelf-dev gcc-avr avr-libc binutils-avr arduino-core-avr)

bench_packages=("${run_packages[@]}" libbenchmark-dev libgtest-dev cups cups-client cups-filters xvfb time)
# scripts/first-window.sh looks at the window that the README's first command starts, on a virtual X
# server; the first command itself needs neither.
first_window_packages=(xvfb xdotool)

case "${1:-run}" in
run) wanted=("${run_packages[@]}") ;;
test) wanted=("${test_packages[@]}") ;;
package) wanted=("${package_packages[@]}") ;;
fuzz) wanted=("${fuzz_packages[@]}") ;;
bench) wanted=("${bench_packages[@]}") ;;
first-window) wanted=("${first_window_packages[@]}") ;;
*) echo "usage: $0 run|test|package|fuzz|bench|first-window" >&2; exit 2 ;;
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
