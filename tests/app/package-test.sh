#!/usr/bin/env bash
# Builds the .deb with CPack from the build folder, unpacks it into a temporary root and checks
# what it holds, its dependencies and its desktop files with Debian's own validators.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log") || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/out/orvanta_*.deb)
dpkg-deb -x "$deb" "$work/root"
root=$work/root

for f in usr/lib/orvanta/orvanta usr/lib/orvanta/pellux usr/lib/orvanta/tessello usr/lib/orvanta/secto \
    usr/lib/orvanta/Orvanta.html usr/lib/orvanta/Orvanta-manual/scenes-list.png \
    usr/share/applications/orvanta.desktop usr/share/icons/hicolor/scalable/apps/orvanta.svg \
    usr/share/icons/hicolor/16x16/apps/orvanta.png usr/share/icons/hicolor/256x256/apps/orvanta.png \
    usr/share/man/man1/orvanta.1.gz; do
    [ -s "$root/$f" ] || { echo "missing from the package: $f"; exit 1; }
done
[ "$(readlink "$root/usr/bin/orvanta")" = ../lib/orvanta/orvanta ] || { echo "usr/bin/orvanta is not the link"; exit 1; }
[ -x "$(readlink -f "$root/usr/bin/orvanta")" ] || { echo "usr/bin/orvanta leads nowhere"; exit 1; }
"$root/usr/bin/orvanta" --version | grep -q '^orvanta 1\.0' || { echo "no version from usr/bin/orvanta"; exit 1; }
# Stripped: a package carries no debugging information.
if file "$root/usr/lib/orvanta/orvanta" | grep -q 'not stripped'; then echo "orvanta is not stripped"; exit 1; fi

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for d in libjs-leaflet libjs-leaflet.markercluster gstreamer1.0-plugins-base gstreamer1.0-plugins-good \
    qt6-qpa-plugins libsqlite3-0 libqt6webenginewidgets6 libavcodec; do
    grep -q "\\b$d" <<<"$depends" || { echo "Depends lacks $d"; exit 1; }
done

desktop-file-validate "$root/usr/share/applications/orvanta.desktop"
grep -qx 'Exec=orvanta %f' "$root/usr/share/applications/orvanta.desktop"
grep -qx 'MimeType=application/vnd.sqlite3;application/x-sqlite3;' "$root/usr/share/applications/orvanta.desktop"
metainfo=$(ls "$root"/usr/share/metainfo/*.metainfo.xml)
appstreamcli validate --no-net "$metainfo"
grep -q '<launchable type="desktop-id">orvanta.desktop</launchable>' "$metainfo"
gzip -t "$root/usr/share/man/man1/orvanta.1.gz"
echo "package: $(basename "$deb")"
