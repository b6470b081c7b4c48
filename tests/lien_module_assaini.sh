#!/usr/bin/env bash
# The station module links in a tree built by clang with the sanitizers named in the plain flags
# (CMAKE_CXX_FLAGS=-fsanitize=...), as in one built with KZR_SANITIZE: their runtime is in the
# program alone, so the module's link leaves their symbols to the loading. Without sanitizers, the
# module's link still finds every symbol it uses. Each tree is configured, and its module built.
# Usage: tests/lien_module_assaini.sh PROJECT_FOLDER
set -euo pipefail
project="$1"
command -v clang++ >/dev/null || { echo "clang++ is not installed: nothing to check"; exit 0; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
tree_options=()
command -v ccache >/dev/null && tree_options=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
command -v ninja >/dev/null && tree_options+=(-G Ninja)
# check NAME WANTED CMAKE_ARGUMENTS...: configures a tree, builds the module, and finds --no-undefined
# in its link command (WANTED yes) or not (no).
check() {
    local name="$1" wanted="$2" tree="$work/$1" found=no
    shift 2
    CC=clang CXX=clang++ cmake -S "$project" -B "$tree" -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=OFF \
        -DCMAKE_CXX_FLAGS_DEBUG=-g0 ${tree_options[@]+"${tree_options[@]}"} "$@" >"$tree.log" 2>&1 || { cat "$tree.log"; exit 1; }
    if ! cmake --build "$tree" --target kzrcalcul-station -j"$(nproc)" >>"$tree.log" 2>&1; then
        echo "FAIL: $name: the module does not link"
        tail -n 20 "$tree.log"
        failures=$((failures + 1))
        return
    fi
    grep -rqs -- "--no-undefined" "$tree/build.ninja" "$tree/CMakeFiles/kzrcalcul-station.dir/link.txt" && found=yes
    if [ "$found" != "$wanted" ]; then
        echo "FAIL: $name: --no-undefined in the module's link: $found, expected $wanted"
        failures=$((failures + 1))
    else
        echo "ok: $name"
    fi
}
check plain yes
check sanitizers-in-the-flags no "-DCMAKE_CXX_FLAGS=-fsanitize=address,undefined"
[ "$failures" -eq 0 ]
