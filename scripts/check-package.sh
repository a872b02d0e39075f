#!/usr/bin/env bash
# Builds the Debian package and checks it: the menu entry and the AppStream description validate,
# lintian finds no error, the package holds every installed file, the renderer taken out of it draws the
# same picture as the build tree's, and its server serves the explorer's page, its viewer and an exact
# tile with no network but loopback.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-packages.sh desktop-file-utils appstream lintian curl iproute2 util-linux
bash scripts/package.sh >/dev/null
deb=$(ls build/package/kvirlamo_*.deb)

desktop-file-validate resources/kvirlamo.desktop
appstreamcli validate --no-net resources/se.kvirlamo.Kvirlamo.metainfo.xml
lintian --fail-on error "$deb" 2>/dev/null

contents=$(dpkg-deb -c "$deb" | awk '{ print $NF }')
for file in usr/bin/kvirlamo usr/bin/kvirlamo-render \
    usr/share/applications/kvirlamo.desktop usr/share/metainfo/se.kvirlamo.Kvirlamo.metainfo.xml \
    usr/share/icons/hicolor/64x64/apps/kvirlamo.png usr/share/icons/hicolor/256x256/apps/kvirlamo.png \
    usr/share/man/man1/kvirlamo.1.gz usr/share/man/man1/kvirlamo-render.1.gz \
    usr/share/doc/kvirlamo/copyright usr/share/doc/kvirlamo/changelog.gz \
    usr/share/doc/kvirlamo/examples/slurm-poster.sh usr/share/doc/kvirlamo/examples/slurm-film.sh \
    usr/share/doc/kvirlamo/examples/parallel-poster.sh usr/share/doc/kvirlamo/examples/parallel-film.sh \
    usr/share/doc/kvirlamo/examples/slurm-tiles.sh usr/share/doc/kvirlamo/examples/parallel-tiles.sh \
    usr/share/doc/kvirlamo/examples/find-renderer.sh; do
    if ! grep -qx "\./$file" <<<"$contents"; then
        echo "check-package: $deb lacks $file" >&2
        exit 1
    fi
done

# The maintainer is the build's setting, not the git identity of whoever built it.
maintainer=$(sed -n 's/^KVIRLAMO_PACKAGE_MAINTAINER:STRING=//p' build/CMakeCache.txt)
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
if [[ "$(dpkg-deb -f "$deb" Maintainer)" != "$maintainer" ]] ||
    ! zcat "$unpacked/usr/share/doc/kvirlamo/changelog.gz" | grep -qF -- " -- $maintainer  "; then
    echo "check-package: $deb does not name $maintainer as its maintainer in both its control file and its changelog" >&2
    exit 1
fi
picture=(julia P=-0.8 Q=0.156 N=64 Jaddered=1 --size 300x394)
"$unpacked/usr/bin/kvirlamo-render" "${picture[@]}" -o "$unpacked/packaged.png"
build/renderer/kvirlamo-render "${picture[@]}" -o "$unpacked/built.png"
if ! cmp -s "$unpacked/packaged.png" "$unpacked/built.png"; then
    echo "check-package: the packaged renderer draws another picture than build/renderer/kvirlamo-render" >&2
    exit 1
fi

# Run in a network namespace of its own, where only loopback exists.
ServeOffline() {
    local unpacked=$1 address=""
    ip link set lo up
    "$unpacked/usr/bin/kvirlamo-render" serve --port 0 >"$unpacked/serve.out" &
    # Global, not local: the trap runs after the function has returned.
    served_by=$!
    trap 'kill "$served_by" 2>/dev/null; wait "$served_by" 2>/dev/null' EXIT
    for _ in $(seq 100); do
        address=$(sed -n 's|^Kvirlamo explorer: \(http://127\.0\.0\.1:[0-9]*/\)$|\1|p' "$unpacked/serve.out")
        [[ -z "$address" ]] || break
        sleep 0.1
    done
    if [[ -z "$address" ]]; then
        echo "check-package: the packaged kvirlamo-render serve printed no address" >&2
        return 1
    fi
    local get=(curl -fsS --max-time 60)
    # Tile (3, 2, 3) of the map's grid: X in [-1.5, -1], Y in [0, 0.5].
    "${get[@]}" "$address" -o "$unpacked/index.html" &&
        "${get[@]}" "${address}openseadragon/openseadragon.min.js" -o "$unpacked/openseadragon.min.js" &&
        "${get[@]}" "${address}tile/3/2/3.png?adderEd=4384" -o "$unpacked/tile.png" || return 1
    build/renderer/kvirlamo-render mandelbrot X0=-1.5 X1=-1 Y0=0 Y1=0.5 adderEd=4384 --size 256x256 \
        -o "$unpacked/built-tile.png"
    if ! cmp -s "$unpacked/index.html" explorer/page/index.html ||
        ! cmp -s "$unpacked/openseadragon.min.js" explorer/node_modules/openseadragon/build/openseadragon/openseadragon.min.js; then
        echo "check-package: the packaged kvirlamo-render serve does not serve the explorer's page and viewer" >&2
        return 1
    fi
    if ! compare -metric AE "$unpacked/tile.png" "$unpacked/built-tile.png" null: 2>/dev/null; then
        echo "check-package: the packaged server's tile (3, 2, 3) is not the build tree's picture of its fields" >&2
        return 1
    fi
}
export -f ServeOffline
unshare --net --map-root-user bash -c 'ServeOffline "$1"' _ "$unpacked"

echo "check-package: $deb passes desktop-file-validate, appstreamcli and lintian, holds every file, names $maintainer as its maintainer, its renderer draws the build tree's picture, and its server serves the page and an exact tile offline"
