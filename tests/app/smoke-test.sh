#!/usr/bin/env bash
# Starts the real orvanta under Xvfb on a sample database, checks that its main window shows the
# database and is not blank, then closes it as a session would and expects a clean exit.
set -euo pipefail
orvanta=$1
fixtures=$2
source "$(dirname "$0")/program-window.sh"

run() {
    export TEMP="$work/tmp" GST_AUDIOSINK=fakesink QT_QPA_PLATFORM=xcb
    mkdir -p "$TEMP"
    start_program "$orvanta" "$work/sample.db"
    echo "main window: $title"
    sleep 2  # let the first scene start playing
    import -window root "$work/shot.png"
    colours=$(convert "$work/shot.png" -format '%k' info:)
    echo "screenshot colours: $colours"
    [ "$colours" -gt 16 ] || { echo "the screen is blank"; return 1; }
    [ -s "$TEMP/Orvanta/"*.ogv ] || { echo "the first scene's clip was not written"; return 1; }
    stop_program
}

in_xvfb 1600x1000x24 "$fixtures" "$0" "$@"
