#!/usr/bin/env bash
# Installs the build into a temporary prefix and starts the installed program (through the
# <prefix>/bin link) under Xvfb on a sample database: its window shows the database, and Ctrl+2
# (the scene images page) starts the frame server from <prefix>/lib/orvanta, found beside the
# resolved executable as the manual is. secto, a command of its own, is linked there too.
set -euo pipefail
# The program's own English texts, whatever the language of the desktop running the tests.
export LANGUAGE=en LC_ALL=C.UTF-8
build=$1
fixtures=$2
source "$(dirname "$0")/program-window.sh"

run() {
    local prefix=$work/prefix
    cmake --install "$build" --prefix "$prefix" >"$work/install.log"
    local program command
    for command in orvanta secto; do
        program=$(readlink -f "$prefix/bin/$command")
        [ "$program" = "$prefix/lib/orvanta/$command" ] || { echo "bin/$command leads to $program"; return 1; }
        # The installed commands answer through their links, without a display.
        "$prefix/bin/$command" --version | grep -q "^$command 1\.0" || { echo "no version from bin/$command"; return 1; }
    done
    for f in lib/orvanta/pellux lib/orvanta/tessello share/doc/orvanta/Orvanta.html \
        share/doc/orvanta/Orvanta.de.html \
        share/doc/orvanta/Orvanta-manual/scene-video.png share/applications/orvanta.desktop \
        share/icons/hicolor/scalable/apps/orvanta.svg share/icons/hicolor/48x48/apps/orvanta.png \
        share/man/man1/orvanta.1.gz share/man/man1/secto.1.gz share/man/man1/pellux.1.gz \
        share/man/man1/tessello.1.gz; do
        [ -s "$prefix/$f" ] || { echo "not installed: $f"; return 1; }
    done
    [ ! -e "$prefix/bin/pellux" ] && [ ! -e "$prefix/bin/tessello" ] || { echo "a companion is on the PATH"; return 1; }
    ls "$prefix"/share/metainfo/*.metainfo.xml >/dev/null

    export TEMP="$work/tmp" XDG_CONFIG_HOME="$work/config" GST_AUDIOSINK=fakesink QT_QPA_PLATFORM=xcb
    mkdir -p "$TEMP"
    start_program "$prefix/bin/orvanta" "$work/sample.db"
    xdotool windowfocus --sync "$window"
    xdotool key ctrl+2
    server=""
    for _ in $(seq 1 300); do
        for child in $(pgrep -P "$pid" || true); do
            exe=$(readlink "/proc/$child/exe" || true)
            [ "$exe" = "$prefix/lib/orvanta/pellux" ] && server=$child
        done
        [ -n "$server" ] && break
        sleep 0.2
    done
    [ -n "$server" ] || { echo "no frame server from $prefix/lib/orvanta"; cat "$work/out.log"; kill "$pid"; return 1; }
    echo "frame server: $(readlink "/proc/$server/exe")"
    stop_program
}

in_xvfb 1366x768x24 "$fixtures" "$0" "$@"
