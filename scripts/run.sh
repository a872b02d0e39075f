#!/usr/bin/env bash
# Installs what is needed, builds Kvirlamo and starts its window.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-packages.sh
bash scripts/build.sh
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    echo "kvirlamo: no display to open the window on; start it under Xvfb with: xvfb-run -s '-screen 0 1280x1024x24' $(pwd)/build/app/kvirlamo" >&2
    exit 1
fi
exec build/app/kvirlamo
