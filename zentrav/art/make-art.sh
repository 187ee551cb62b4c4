#!/bin/sh
# Remakes every picture in this folder from its SVG source.  The build does not run it: the pictures are
# committed next to their sources, so after editing an SVG run
#
#     sh zentrav/art/make-art.sh            (from anywhere; needs rsvg-convert from librsvg2-bin and ImageMagick)
#     sh zentrav/art/make-art.sh --preview  (also writes /tmp/scheme-preview.png: the scheme with all nine
#                                            overlays laid on at their places, to check that they line up)
#
# and commit the SVGs together with the pictures.
#
# What comes from where:
#   bg_*.svg        -> bg_*.jpg      page backgrounds, 733 x 562, baseline JPEG, quality 90
#   scheme.svg      -> scheme.png    the bench circuit, cropped at 3,3 (553 x 259) from the 559 x 266 panel drawing
#                   -> IS1..IS9.png  per switch: the same drawing with that switch in its other position
#                                    (its group's "pos-b" shown), cropped to the overlay's rectangle in the panel
#   switch_*.svg, lamp_*.svg, glyph_*.svg -> *.png   small glyphs with a transparent background
set -eu

here=$(cd "$(dirname "$0")" && pwd)
cd "$here"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

# ImageMagick writes creation times into PNGs; leave them out so that a remake of unchanged sources is byte-identical.
png_opts="-strip -define png:exclude-chunks=date,time"

# Page backgrounds.
for page in title registration theory test; do
    rsvg-convert -w 733 -h 562 "bg_$page.svg" -o "$work/bg.png"
    convert "$work/bg.png" -background white -alpha remove -alpha off -strip -interlace none \
        -sampling-factor 4:2:0 -quality 90 "bg_$page.jpg"
done

# The scheme and its overlays: name, left, top, width, height in the panel.
rsvg-convert scheme.svg -o "$work/panel.png"
# shellcheck disable=SC2086
convert "$work/panel.png" -crop 553x259+3+3 +repage -alpha off $png_opts "PNG24:scheme.png"
while read -r n x y w h; do
    printf '#S%s .pos-a { display: none !important; }\n#S%s .pos-b { display: inline !important; }\n' "$n" "$n" \
        > "$work/S$n.css"
    rsvg-convert -s "$work/S$n.css" scheme.svg -o "$work/S$n.png"
    # shellcheck disable=SC2086
    convert "$work/S$n.png" -crop "${w}x${h}+${x}+${y}" +repage -alpha off $png_opts "PNG24:IS$n.png"
done <<'EOF'
1 9 75 60 113
2 214 140 36 72
3 299 113 53 26
4 271 78 77 33
5 388 142 70 46
6 423 81 66 30
7 402 4 117 35
8 521 124 35 64
9 248 109 29 27
EOF

# Glyphs, transparent.
for g in switch_on switch_off lamp_on lamp_off glyph_printer glyph_close; do
    rsvg-convert "$g.svg" -o "$g.png"
done

if [ "${1:-}" = "--preview" ]; then
    # Scheme picture at 3,3 in a panel-sized canvas, then every overlay at its panel place.
    set -- convert -size 559x266 xc:'#d4d0c8' scheme.png -geometry +3+3 -composite
    set -- "$@" IS1.png -geometry +9+75 -composite IS2.png -geometry +214+140 -composite
    set -- "$@" IS3.png -geometry +299+113 -composite IS4.png -geometry +271+78 -composite
    set -- "$@" IS5.png -geometry +388+142 -composite IS6.png -geometry +423+81 -composite
    set -- "$@" IS7.png -geometry +402+4 -composite IS8.png -geometry +521+124 -composite
    set -- "$@" IS9.png -geometry +248+109 -composite /tmp/scheme-preview.png
    "$@"
    echo "wrote /tmp/scheme-preview.png"
fi
