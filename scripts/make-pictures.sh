#!/usr/bin/env bash
# Draws the banner and the program icon with ImageMagick. The pictures are committed; run this
# only to change them.
set -euo pipefail
cd "$(dirname "$0")/../window"

sleepers=""
for x in $(seq 6 18 600); do sleepers+="rectangle $x,52 $((x + 7)),74 "; done

convert -size 600x87 gradient:'#1d4d2b'-'#2f7a45' \
    -stroke none -fill '#6b4a2b' -draw "$sleepers" \
    -stroke '#c9ccd1' -strokewidth 3 -draw "line 0,56 600,56" -draw "line 0,70 600,70" \
    -fill none -draw "path 'M 330,56 C 420,56 470,30 600,14'" -draw "path 'M 350,70 C 430,70 480,44 600,28'" \
    -stroke none -fill '#f2d64b' -draw "rectangle 318,48 326,78" \
    -fill white -font DejaVu-Sans-Bold -pointsize 26 -draw "text 30,36 'KZRcalcul'" \
    -font DejaVu-Sans -pointsize 14 -draw "text 192,34 'Calcul des CVs de la carte KZR-310'" \
    -quality 92 -type TrueColor banniere.jpg

for size in 16 32 48 64 128 256; do
    convert -size 256x256 xc:none -fill '#2f7a45' -draw "roundrectangle 8,8 248,248 40,40" \
        -stroke '#f0f0f0' -strokewidth 22 -fill none -draw "line 60,230 60,26" -draw "line 130,230 130,26" \
        -draw "path 'M 130,200 C 130,120 200,110 215,30'" -draw "path 'M 60,200 C 60,80 150,60 160,26'" \
        -stroke none -fill '#f2d64b' -draw "circle 95,215 95,200" -resize "${size}x${size}" "icone-$size.png"
done
