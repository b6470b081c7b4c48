#!/usr/bin/env bash
# Builds the Debian package, installs it with apt, and starts the installed program headless for
# a few seconds to prove that it runs with what the package brought.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh package

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)

cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build-package -j"$(nproc)" --target KZRcalcul
(cd build-package && rm -f kzrcalcul_*.deb && cpack -G DEB >/dev/null)
package="$(ls "$PWD"/build-package/kzrcalcul_*.deb)"
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --reinstall "$package" >/dev/null

status=0
QT_QPA_PLATFORM=offscreen timeout 3 /usr/bin/KZRcalcul || status=$?
if [ "$status" -ne 124 ]; then
    echo "package check: the installed KZRcalcul ended with status $status instead of running" >&2
    echo "0 passed, 1 failed"
    exit 1
fi
# A .kzr file is a KZRcalcul configuration for the desktop, and the installed entry opens it.
kzr="$(mktemp --suffix=.kzr)"
type="$(XDG_CURRENT_DESKTOP=GNOME xdg-mime query filetype "$kzr")"
application="$(XDG_CURRENT_DESKTOP=GNOME xdg-mime query default application/x-kzrcalcul)"
rm -f "$kzr"
if [ "$type" != application/x-kzrcalcul ] || [ "$application" != fr.kzrcalcul.KZRcalcul.desktop ]; then
    echo "package check: a .kzr file is $type, opened by '$application'" >&2
    echo "0 passed, 1 failed"
    exit 1
fi
echo "package check: $(basename "$package") installed, /usr/bin/KZRcalcul ran for 3 seconds, .kzr files open with it"
