#!/bin/sh
# Renders the PNG sizes of the icon from its drawings (run by hand after changing
# one; needs rsvg-convert). The character is the outline of 新 in Noto Sans CJK
# (SIL Open Font License). Small sizes have drawings of their own: no margin, a
# larger character, a lighter weight at 22 and 24 pixels, so it stays legible.
set -e
cd "$(dirname "$0")"
rsvg-convert -w 16 -h 16 newsdesk-16.svg -o newsdesk_16.png
for s in 22 24; do rsvg-convert -w $s -h $s newsdesk-24.svg -o newsdesk_$s.png; done
for s in 32 48 64 128 256; do rsvg-convert -w $s -h $s newsdesk.svg -o newsdesk_$s.png; done
