#!/usr/bin/env bash
# Renders the program's icon, resources/icons/dunmarrow.svg, into the PNG sizes
# of the desktop's icon theme. The PNGs are committed, so a build needs no
# renderer; run this (needs rsvg-convert, Debian's librsvg2-bin) after changing
# the drawing.
set -euo pipefail
cd "$(dirname "$0")/../resources/icons"
for size in 16 32 48 64 128 256; do
  rsvg-convert --width "$size" --height "$size" dunmarrow.svg --output "dunmarrow-$size.png"
done
