#!/usr/bin/env bash
# Remakes the README's pictures: docs/fenetre.png (the window), docs/feuille.png (the top of a
# printed configuration sheet), docs/reseau.png (the « Réseau » window) and docs/plan.png (the top of
# a layout's plan), with the program's own drawing code.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
cmake -S . -B build >/dev/null
cmake --build build -j"$(nproc)" --target kzr_images
pdf="$(mktemp --suffix=.pdf)"
plan="$(mktemp --suffix=.pdf)"
QT_QPA_PLATFORM=offscreen build/kzr_images docs/fenetre.png "$pdf" docs/reseau.png "$plan"
# The sheet fills the top of the page: keep that part, at 110 dpi.
pdftoppm -png -singlefile -r 110 -x 0 -y 0 -W 935 -H 470 "$pdf" docs/feuille
# The plan's head, its address band, its clashes and its first card.
pdftoppm -png -singlefile -r 80 -x 0 -y 0 -W 662 -H 500 "$plan" docs/plan
rm -f "$pdf" "$plan"
