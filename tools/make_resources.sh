#!/bin/sh
# Regenerates the window's stored pictures, its tab icon and the menus' icon with the project's own renderer.
# Usage: tools/make_resources.sh BUILD_DIR   (a build directory holding tools/kvirlamo-render)
set -eu

if [ "$#" -ne 1 ]; then
    echo "usage: $0 BUILD_DIR" >&2
    exit 2
fi
render="$1/tools/kvirlamo-render"
if [ ! -x "$render" ]; then
    echo "$0: no renderer at $render; build the target kvirlamo-render first" >&2
    exit 1
fi
resources="$(cd "$(dirname "$0")/../resources" && pwd)"

# Each picture's parameters differ from the stored field texts, so that the first "rita " with
# those texts visibly draws something new.
"$render" mandelbrot X0=-2 X1=1.2 Y0=-1.2 Y1=1.2 adderEd=20593 --size 500x608 -o "$resources/mandelbrot.png"
"$render" julia P=-0.8 Q=0.156 N=64 Jaddered=1 --size 600x789 -o "$resources/julia.png"
"$render" dragon Pd=2.998122 Qd=0.003483 Daddered=26904 --size 600x600 -o "$resources/dragon.png"
"$render" mandelbrot X0=-2 X1=1.2 Y0=-1.2 Y1=1.2 adderEd=20593 --size 64x64 -o "$resources/tab_icon.png"
"$render" mandelbrot X0=-2 X1=1.2 Y0=-1.2 Y1=1.2 adderEd=20593 --size 256x256 -o "$resources/menu_icon_256.png"
