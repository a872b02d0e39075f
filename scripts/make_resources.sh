#!/bin/sh
# Regenerates the window's stored pictures, its tab icon and the menus' icon with the project's own renderer.
# Usage: scripts/make_resources.sh BUILD_DIR   (a build directory holding renderer/kvirlamo-render)
set -eu

if [ "$#" -ne 1 ]; then
    echo "usage: $0 BUILD_DIR" >&2
    exit 2
fi
render="$1/renderer/kvirlamo-render"
if [ ! -x "$render" ]; then
    echo "$0: no renderer at $render; build the target kvirlamo-render first" >&2
    exit 1
fi
resources="$(cd "$(dirname "$0")/../resources" && pwd)"

# Each tab opens on the picture that its stored field texts draw (the renderer's defaults), so that the
# first "rita " redraws what is already shown. The icons show the whole Mandelbrot set.
"$render" mandelbrot --size 500x608 -o "$resources/mandelbrot.png"
"$render" julia --size 600x789 -o "$resources/julia.png"
"$render" dragon --size 600x600 -o "$resources/dragon.png"
whole_set="X0=-2 X1=1.2 Y0=-1.2 Y1=1.2 adderEd=20593"
"$render" mandelbrot $whole_set --size 64x64 -o "$resources/tab_icon.png"
"$render" mandelbrot $whole_set --size 256x256 -o "$resources/menu_icon_256.png"
