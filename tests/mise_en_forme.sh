#!/usr/bin/env bash
# Every C++ file of the project is laid out as its .clang-format says: clang-format would change
# nothing. Lists the files it would change, and how, when it would.
# Usage: tests/mise_en_forme.sh PROJECT_FOLDER
set -euo pipefail
cd "$1"
mapfile -d '' files < <(find app bench configuration cv essai jmri print programmation reseau station tests toolkit tools window \
    \( -name '*.cpp' -o -name '*.h' \) -type f -print0 2>/dev/null | sort -z)
[ ${#files[@]} -gt 0 ] || { echo "no C++ file found under $PWD" >&2; exit 1; }
clang-format --dry-run -Werror "${files[@]}"
echo "${#files[@]} files laid out as .clang-format says"
