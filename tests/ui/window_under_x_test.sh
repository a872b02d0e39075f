#!/bin/sh
# Starts the program under a real X server (xvfb-run) and checks what the window system sees:
# a window captioned exactly "fraktaler 2024" with a client area of 416 x 614. Keeps a screenshot.
# Usage: window_under_x_test.sh PROGRAM SCREENSHOT.png
set -eu

if [ "$#" -eq 3 ] && [ "$1" = "--on-display" ]; then
    program="$2"
    screenshot="$3"
    # The program gets the X server, whatever platform the environment names for Qt (as CI often does).
    env -u QT_QPA_PLATFORM "$program" &
    pid=$!
    trap 'kill "$pid" 2>/dev/null || true' EXIT
    window=$(timeout 60 xdotool search --sync --onlyvisible --name '^fraktaler 2024$' | head -n 1)
    if [ -z "$window" ]; then
        echo "no window captioned 'fraktaler 2024' appeared" >&2
        exit 1
    fi
    # Both the ICCCM and the EWMH caption, exactly.
    for property in WM_NAME _NET_WM_NAME; do
        caption=$(xprop -id "$window" "$property" | sed -n 's/^[^=]*= "\(.*\)"$/\1/p')
        if [ "$caption" != "fraktaler 2024" ]; then
            echo "$property is '$caption', expected 'fraktaler 2024'" >&2
            exit 1
        fi
    done
    size=$(xwininfo -id "$window" | awk '/^ *Width:/ { w = $2 } /^ *Height:/ { h = $2 } END { print w "x" h }')
    if [ "$size" != "416x614" ]; then
        echo "client area is $size, expected 416x614" >&2
        exit 1
    fi
    sleep 1
    import -window root "$screenshot"
    echo "window $window: caption 'fraktaler 2024', client area $size, screenshot $screenshot"
    exit 0
fi

if [ "$#" -ne 2 ]; then
    echo "usage: $0 PROGRAM SCREENSHOT.png" >&2
    exit 2
fi
exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" --on-display "$1" "$2"
