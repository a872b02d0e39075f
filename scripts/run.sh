#!/usr/bin/env bash
# Installs what is needed, builds Kvirlamo and starts its window.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-packages.sh
bash scripts/build.sh
# Without a display the program says so in one line, with the command that starts it under Xvfb.
exec "$(pwd)/build/app/kvirlamo"
