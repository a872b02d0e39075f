#!/usr/bin/env bash
# Builds the Debian package and checks it: the menu entry and the AppStream description validate,
# lintian finds no error, the package holds every installed file, and the renderer taken out of it
# draws the same picture as the build tree's.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-packages.sh desktop-file-utils appstream lintian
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
echo "check-package: $deb passes desktop-file-validate, appstreamcli and lintian, holds every file, names $maintainer as its maintainer, and its renderer draws the build tree's picture"
