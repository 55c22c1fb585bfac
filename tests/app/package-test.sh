#!/usr/bin/env bash
# Makes the Debian package as a packager would (./scripts/package: dpkg-buildpackage on a copy of
# the sources, in BUILD/deb), installs it into a temporary root and checks what it holds: the
# files, the links, every program on the PATH answering --version with the package's version, the
# man pages, the fields; then Debian's and freedesktop's own validators: lintian, with no error
# and no warning, desktop-file-validate and appstreamcli.
set -euo pipefail
# The program's own English texts, whatever the language of the desktop running the tests.
export LANGUAGE=en LC_ALL=C.UTF-8
build=$(realpath "$1")
source_dir=$(realpath "$(dirname "$0")/../..")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "$*"; exit 1; }

out=$build/deb
# Warnings are errors in the package build when they are in this build: with the same flags
# (./scripts/test compiles with the package's), every compilation is found in the compiler cache.
ORVANTA_WERROR=$(sed -n 's/^ORVANTA_WERROR:BOOL=//p' "$build/CMakeCache.txt")
export ORVANTA_WERROR=${ORVANTA_WERROR:-OFF}
"$source_dir/scripts/package" "$out" >"$work/package.log" 2>&1 || { tail -n 60 "$work/package.log"; fail "./scripts/package failed"; }
version=$(cd "$source_dir" && dpkg-parsechangelog -S Version)
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
deb=$out/orvanta_${version}_${arch}.deb
changes=$out/orvanta_${version}_${arch}.changes
[ -f "$deb" ] && [ -f "$changes" ] || fail "no $deb or no $changes"

# Its dependencies are packages that apt can install here (they are what install-deps installed).
apt-get -s -q install "$deb" >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt cannot install the package"; }
# Installed by dpkg itself into an empty root of its own (its dependencies are the real system's).
root=$work/root
if [ "$(id -u)" -eq 0 ]; then
    mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
    touch "$root/var/lib/dpkg/status"
    dpkg --root="$root" --log=/dev/null --force-depends -i "$deb" >"$work/dpkg.log" 2>&1 ||
        { cat "$work/dpkg.log"; fail "dpkg could not install the package"; }
    dpkg --root="$root" -L orvanta >/dev/null || fail "dpkg does not know the package"
else
    dpkg-deb -x "$deb" "$root"  # dpkg --root needs root to own the files
fi

for f in usr/lib/orvanta/orvanta usr/lib/orvanta/pellux usr/lib/orvanta/tessello usr/lib/orvanta/secto \
    usr/share/doc/orvanta/Orvanta.html usr/share/doc/orvanta/Orvanta-manual/scenes-list.png \
    usr/share/doc/orvanta/Orvanta.de.html \
    usr/share/applications/orvanta.desktop usr/share/icons/hicolor/scalable/apps/orvanta.svg \
    usr/share/icons/hicolor/16x16/apps/orvanta.png usr/share/icons/hicolor/256x256/apps/orvanta.png \
    usr/share/doc/orvanta/copyright usr/share/doc/orvanta/changelog.gz; do
    [ -s "$root/$f" ] || fail "missing from the package: $f"
done
# The commands people run are on the PATH as links into the program's folder, where orvanta
# finds its companions; the companions it starts are not on the PATH.
[ "$(ls "$root/usr/bin")" = "$(printf 'orvanta\nsecto\nsecto-slurm')" ] || fail "usr/bin holds: $(ls "$root/usr/bin")"
for command in orvanta secto; do
    [ "$(readlink "$root/usr/bin/$command")" = "../lib/orvanta/$command" ] || fail "usr/bin/$command is not the link"
done
for program in orvanta pellux tessello secto; do
    file "$root/usr/lib/orvanta/$program" | grep -q ', stripped' || fail "$program is not stripped"
done

# Every program answers --version with the package's version, those on the PATH through the PATH.
for program in orvanta secto; do
    answer=$(env PATH="$root/usr/bin:$PATH" "$program" --version)
    [ "$answer" = "$program $version" ] || fail "$program --version: \"$answer\", the package is $version"
done
for program in pellux tessello; do
    answer=$("$root/usr/lib/orvanta/$program" --version)
    [ "$answer" = "$program $version" ] || fail "$program --version: \"$answer\", the package is $version"
done

# A man page for each program, rendered without a complaint from man, naming every option that
# the program's --help names and the program's version.
for program in orvanta secto pellux tessello; do
    page=$root/usr/share/man/man1/$program.1.gz
    [ -s "$page" ] || fail "no man page for $program"
    text=$(LC_ALL=C.UTF-8 MANWIDTH=100 man --warnings -E UTF-8 -l "$page" 2>"$work/man.err" | col -b)
    [ ! -s "$work/man.err" ] || { cat "$work/man.err"; fail "man complains about $program.1"; }
    grep -q "^NAME" <<<"$text" || fail "$program.1 has no NAME"
    grep -Eq "^ +$program - [a-z]" <<<"$text" || fail "$program.1 does not say what $program is"
    grep -q "$program $version" <<<"$text" || fail "$program.1 does not name version $version"
    for option in $("$root/usr/lib/orvanta/$program" --help | grep -oE -- '(^|[ ,])--?[a-z][a-z-]*' | tr -d ' ,' | sort -u); do
        grep -q -- "$option" <<<"$text" || fail "$program.1 lacks $option of $program --help"
    done
done

control=$(dpkg-deb -f "$deb")
echo "$control" | grep -v '^Description\|^ '
depends=$(dpkg-deb -f "$deb" Depends)
for d in libjs-leaflet libjs-leaflet.markercluster gstreamer1.0-plugins-base gstreamer1.0-plugins-good \
    gstreamer1.0-libav qt6-qpa-plugins libsqlite3-0 libqt6webenginewidgets6 libavcodec; do
    grep -q "\\b$d" <<<"$depends" || fail "Depends lacks $d"
done
# The home page is the project's own, or no field at all; no placeholder address anywhere.
homepage=$(sed -n 's/^orvanta:Homepage=//p' "$build/resources/orvanta.substvars")
[ "$(dpkg-deb -f "$deb" Homepage)" = "$homepage" ] || fail "Homepage is \"$(dpkg-deb -f "$deb" Homepage)\", not \"$homepage\""
placeholders=$(grep -rlaE 'example\.(org|com|net)' "$root" || true)
! grep -qE 'example\.(org|com|net)' <<<"$control" || placeholders+=" the package's fields"
[ -z "$placeholders" ] || fail "placeholder addresses in: $placeholders"
# What the package needs to build is what ./scripts/install-deps installs.
for p in $(sed -n '/^Build-Depends:/,/^[A-Z]/{/^ /p}' "$source_dir/debian/control" | tr -d ' ,' | sed 's/(.*//'); do
    [ "$p" = debhelper-compat ] && p=debhelper
    grep -Eq "(^|[[:space:]])$p([[:space:]]|\$)" "$source_dir/scripts/install-deps" ||
        fail "Build-Depends names $p, which ./scripts/install-deps does not install"
done

lintian --fail-on error,warning "$changes" >"$work/lintian.log" 2>&1 || { cat "$work/lintian.log"; fail "lintian"; }
grep -E '^[EW]: ' "$work/lintian.log" && fail "lintian reports errors or warnings"
desktop=$root/usr/share/applications/orvanta.desktop
desktop-file-validate "$desktop" >"$work/desktop.log" 2>&1 || true
[ ! -s "$work/desktop.log" ] || { cat "$work/desktop.log"; fail "desktop-file-validate"; }
grep -qx 'Exec=orvanta %f' "$desktop"
grep -qx 'MimeType=application/vnd.sqlite3;application/x-sqlite3;' "$desktop"
metainfo=$(ls "$root"/usr/share/metainfo/*.metainfo.xml)
appstreamcli validate --no-net "$metainfo" >"$work/appstream.log" 2>&1 || { cat "$work/appstream.log"; fail "appstreamcli"; }
grep -q '<launchable type="desktop-id">orvanta.desktop</launchable>' "$metainfo"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo's release is not $version"
echo "lintian:"; cat "$work/lintian.log"
echo "appstreamcli:"; cat "$work/appstream.log"
echo "package: $(basename "$deb")"
