#!/bin/sh
# Starts the program where it has no display to open its window on: with no display named at all, and
# with one named that does not exist. Each time it must say so in one line and exit with status 1.
# Usage: no_display_test.sh PROGRAM
set -u

if [ "$#" -ne 1 ]; then
    echo "usage: $0 PROGRAM" >&2
    exit 2
fi
program="$1"
messages=$(mktemp)
trap 'rm -f "$messages"' EXIT
failed=0
for display in "" ":65533"; do
    if [ -n "$display" ]; then
        env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY="$display" "$program" 2>"$messages"
    else
        env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u DISPLAY "$program" 2>"$messages"
    fi
    status=$?
    lines=$(wc -l <"$messages")
    if [ "$status" -ne 1 ] || [ "$lines" -ne 1 ] || ! grep -q '^kvirlamo: no display to open the window on' "$messages"; then
        echo "with DISPLAY='$display': exit status $status and $lines lines on standard error:" >&2
        cat "$messages" >&2
        failed=1
    else
        echo "with DISPLAY='$display': $(cat "$messages")"
    fi
done
exit "$failed"
