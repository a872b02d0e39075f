#!/usr/bin/env bash
# Remakes the README's pictures in docs/screenshots/: the window's three tabs, shot under Xvfb, a small
# preview of a large Mandelbrot picture drawn by the renderer (the large file is not kept), and the
# explorer's page, shot by its browser test in headless chromium.
set -euo pipefail
cd "$(dirname "$0")/.."
shots=docs/screenshots
# 256 colours without dithering keep the pictures as they look at a third of their size.
small="+dither -colors 256 -strip"

if [[ "${1:-}" != --on-display ]]; then
    bash scripts/install-packages.sh
    bash scripts/build.sh
    build/renderer/kvirlamo-render mandelbrot --size 4000x4864 -o build/mandelbrot-4000x4864.png
    convert build/mandelbrot-4000x4864.png -resize 400x486 $small "$shots/render-preview.png"
    KVIRLAMO_EXPLORER_SCREENSHOT="$PWD/$shots/explorer.png" \
        node tests/explorer/point_test.mjs build/renderer/kvirlamo-render explorer
    mogrify $small "$shots/explorer.png"
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" --on-display
fi

build/app/kvirlamo &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT
window=$(timeout 60 xdotool search --sync --onlyvisible --name '^fraktaler 2024$' | head -n 1)
# The three tabs share the 416-pixel width of the tab bar, which lies 48 to 97 pixels from the top.
tab_x=(69 208 346)
names=(mandelbrot julia dragon)
for i in 0 1 2; do
    xdotool mousemove --window "$window" "${tab_x[$i]}" 72 click 1
    sleep 1
    import -window "$window" "$shots/window-${names[$i]}.png"
    mogrify $small "$shots/window-${names[$i]}.png"
done
ls -l "$shots"
