# Sourced by the scripts that remake the README's strips: installs and builds what they need, and sets
# `shots` (the strips' folder), `small` (ImageMagick's options for a strip: 256 colours without
# dithering keep the pictures as they look when shrunk), `work` (a folder removed on exit) and
# `renderer`.
cd "$(dirname "${BASH_SOURCE[0]}")/.."
shots=docs/screenshots
small="+dither -colors 256 -strip"

bash scripts/install-packages.sh
bash scripts/build.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
renderer=build/renderer/kvirlamo-render
