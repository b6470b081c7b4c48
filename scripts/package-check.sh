#!/usr/bin/env bash
# Builds the Debian package and checks it without installing it: lintian accepts it, apt can
# resolve its dependencies, and the program unpacked into a folder of its own runs headless with
# what the system has, its desktop entry and AppStream data valid. The installed packages are left
# as they were.
# scripts/package-check.sh --build-only builds the package and checks nothing (scripts/test.sh builds it
# while the tests run).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/tree.sh
scripts/deps.sh package

# The build's and cpack's messages are shown only when they fail.
quiet() {
    local output
    output="$("$@" 2>&1)" || {
        printf '%s\n' "$output" >&2
        echo "package check: $* failed (above)" >&2
        return 1
    }
}
configure_tree build-package -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DKZR_UNITY_LIBRARIES=ON
quiet cmake --build build-package -j"$(nproc)" --target KZRcalcul kzr_documentation
(cd build-package && rm -f kzrcalcul_*.deb && quiet cpack -G DEB)
package="$(ls "$PWD"/build-package/kzrcalcul_*.deb)"
[ "${1:-}" = --build-only ] && exit 0

unpacked="$(mktemp -d)"
trap 'rm -rf "$unpacked"' EXIT
installed_before="$(dpkg-query -W -f='${Package} ${Version} ${Status}\n')"

passed=0
failed=0
check() {
    local what="$1"
    shift
    local output
    if output="$("$@" 2>&1)"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "package check: $what failed" >&2
        [ -z "$output" ] || printf '%s\n' "$output" >&2
    fi
}

# lintian: no error and no warning (information and pedantic tags are shown, not counted).
lintian_clean() {
    local report
    report="$(lintian -I --pedantic --color never "$package")" || true
    printf '%s\n' "$report"
    ! grep -q '^[EW]: ' <<<"$report"
}

# The program runs for 3 seconds headless, from the unpacked package, with the system's libraries.
runs_headless() {
    local status=0
    QT_QPA_PLATFORM=offscreen timeout 3 "$unpacked/usr/bin/KZRcalcul" || status=$?
    [ "$status" -eq 124 ] || { echo "KZRcalcul ended with status $status instead of running"; return 1; }
}

# The minimum libcups2 version the package declares covers every CUPS function the program loads,
# as Debian's symbols file of libcups2 dates them.
cups_minimum_covers() {
    local declared needed
    declared="$(dpkg-deb -f "$package" Depends | grep -o 'libcups2 (>= [^)]*)' | sed 's/.*>= //; s/)//')"
    [ -n "$declared" ] || { echo "no minimum version for libcups2"; return 1; }
    needed="$(grep -o 'KZR_CUPS([A-Za-z0-9]*)' toolkit/print_system.cpp | sed 's/KZR_CUPS(\(.*\))/ \1@Base /' |
        grep -hF -f - /var/lib/dpkg/info/libcups2:*.symbols | awk '{print $2}' | sort -V | tail -1)"
    [ -n "$needed" ] || { echo "no CUPS function found in libcups2's symbols"; return 1; }
    dpkg --compare-versions "$declared" ge "$needed" ||
        { echo "libcups2 (>= $declared) declared, the functions loaded need $needed"; return 1; }
}

# A .kzr file is a KZRcalcul configuration for the desktop, and the packaged entry opens it, as
# xdg-mime tells with the unpacked package's data first among the desktop's data folders.
kzr_opens_with_kzrcalcul() {
    local data="$unpacked/usr/share" home type application
    home="$(mktemp -d)"
    update-mime-database "$data/mime" >/dev/null
    update-desktop-database "$data/applications"
    echo '{"format": "KZRcalcul"}' >"$home/carte.kzr"
    type="$(XDG_DATA_HOME="$home" XDG_DATA_DIRS="$data:/usr/share" XDG_CURRENT_DESKTOP=GNOME \
        xdg-mime query filetype "$home/carte.kzr")"
    application="$(XDG_DATA_HOME="$home" XDG_DATA_DIRS="$data:/usr/share" XDG_CURRENT_DESKTOP=GNOME \
        xdg-mime query default application/x-kzrcalcul)"
    rm -rf "$home"
    [ "$type" = application/x-kzrcalcul ] && [ "$application" = fr.kzrcalcul.KZRcalcul.desktop ] ||
        { echo "a .kzr file is $type, opened by '$application'"; return 1; }
}

# The command line's programming, which loads the station module from the unpacked tree: a station on
# a closed local port is refused (status 1), and not for a missing module.
module_loads() {
    local status=0 output
    output="$("$unpacked/usr/bin/KZRcalcul" --read --station dcc-ex://127.0.0.1:9 --card KZR-300 \
        --connect-timeout 2 --output "$unpacked/lue.kzr" 2>&1)" || status=$?
    [ "$status" -eq 1 ] && ! grep -q "module" <<<"$output" ||
        { echo "status $status: $output"; return 1; }
}

check "lintian" lintian_clean
check "dependency resolution (apt-get install -s)" apt-get install -s -q "$package"
check "unpacking" dpkg-deb -x "$package" "$unpacked"
check "the unpacked program" runs_headless
check "its programming module" module_loads
check "its desktop entry" desktop-file-validate "$unpacked/usr/share/applications/fr.kzrcalcul.KZRcalcul.desktop"
check "its AppStream data" appstreamcli validate --no-net "$unpacked/usr/share/metainfo/fr.kzrcalcul.KZRcalcul.metainfo.xml"
check "its French manual page" test -s "$unpacked/usr/share/man/fr/man1/KZRcalcul.1.gz"
check "the libcups2 minimum version" cups_minimum_covers
check ".kzr files opened by KZRcalcul" kzr_opens_with_kzrcalcul
check "the installed packages, unchanged" test "$installed_before" = "$(dpkg-query -W -f='${Package} ${Version} ${Status}\n')"

echo "package check: $(basename "$package"): $passed passed, $failed failed"
[ "$failed" -eq 0 ]
