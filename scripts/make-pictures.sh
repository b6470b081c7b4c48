#!/usr/bin/env bash
# Draws the banner and the program icon with ImageMagick. The pictures are committed; run this
# only to change them.
set -euo pipefail
cd "$(dirname "$0")/../window"

# The banner is drawn at 1x for a 96-dpi screen, and at 2x for screens scaled by more than 1; each
# length is the 1x one times the scale, so that the 1x picture is the one the window was made with.
banner() {
    local s="$1" sleepers=""
    for x in $(seq 6 18 600); do sleepers+="rectangle $((x * s)),$((52 * s)) $(((x + 8) * s - 1)),$((75 * s - 1)) "; done
    convert -size $((600 * s))x$((87 * s)) gradient:'#1d4d2b'-'#2f7a45' \
        -stroke none -fill '#6b4a2b' -draw "$sleepers" \
        -stroke '#c9ccd1' -strokewidth $((3 * s)) \
        -draw "line 0,$((56 * s)) $((600 * s)),$((56 * s))" -draw "line 0,$((70 * s)) $((600 * s)),$((70 * s))" \
        -fill none -draw "path 'M $((330 * s)),$((56 * s)) C $((420 * s)),$((56 * s)) $((470 * s)),$((30 * s)) $((600 * s)),$((14 * s))'" \
        -draw "path 'M $((350 * s)),$((70 * s)) C $((430 * s)),$((70 * s)) $((480 * s)),$((44 * s)) $((600 * s)),$((28 * s))'" \
        -stroke none -fill '#f2d64b' -draw "rectangle $((318 * s)),$((48 * s)) $((327 * s - 1)),$((79 * s - 1))" \
        -fill white -font DejaVu-Sans-Bold -pointsize $((26 * s)) -draw "text $((30 * s)),$((36 * s)) 'KZRcalcul'" \
        -font DejaVu-Sans -pointsize $((14 * s)) -draw "text $((192 * s)),$((34 * s)) 'Calcul des CVs de la carte KZR-310'" \
        -quality 92 -type TrueColor "$2"
}
banner 1 banniere.jpg
banner 2 banniere@2x.jpg

for size in 16 32 48 64 128 256; do
    convert -size 256x256 xc:none -fill '#2f7a45' -draw "roundrectangle 8,8 248,248 40,40" \
        -stroke '#f0f0f0' -strokewidth 22 -fill none -draw "line 60,230 60,26" -draw "line 130,230 130,26" \
        -draw "path 'M 130,200 C 130,120 200,110 215,30'" -draw "path 'M 60,200 C 60,80 150,60 160,26'" \
        -stroke none -fill '#f2d64b' -draw "circle 95,215 95,200" -resize "${size}x${size}" "icone-$size.png"
done
