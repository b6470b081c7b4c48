#!/usr/bin/env bash
# Installs what is missing, builds KZRcalcul and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh run
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
# The program (with its station module) and the simulated station that the README's examples use.
cmake --build build-release -j"$(nproc)" --target KZRcalcul kzr-station-simulee
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "KZRcalcul is built (build-release/KZRcalcul) but needs a graphical session to show its window." >&2
    echo "Start it from a desktop session, or show it on the screen of the machine you sit at:" >&2
    echo "    ssh -X user@this-machine $PWD/build-release/KZRcalcul        (X11; xauth installed here)" >&2
    echo "    waypipe ssh user@this-machine $PWD/build-release/KZRcalcul   (from a Wayland desktop; waypipe on both)" >&2
    exit 1
fi
exec build-release/KZRcalcul
