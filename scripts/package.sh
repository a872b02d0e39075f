#!/usr/bin/env bash
# Builds Kvirlamo and its Debian package, build/package/kvirlamo_VERSION_ARCH.deb, with CPack; the
# package's dependencies come from the libraries its programs link (dpkg-shlibdeps).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-packages.sh dpkg-dev file
bash scripts/build.sh
rm -rf build/package
(cd build && cpack >/dev/null)
ls build/package/*.deb
