#!/usr/bin/env bash
# Starts the real orvanta under Xvfb on a sample database, checks that its main window shows the
# database and is not blank, then closes it as a session would and expects a clean exit.
set -euo pipefail
# The program's own English texts, whatever the language of the desktop running the tests.
export LANGUAGE=en LC_ALL=C.UTF-8
orvanta=$1
fixtures=$2
source "$(dirname "$0")/program-window.sh"

clip_written() {
    local clip
    for clip in "$TEMP"/Orvanta-"$(id -u)"/*.ogv; do [ -s "$clip" ] && return 0; done
    return 1
}

run() {
    # Its own settings folder: the user's remembered windows and files stay out of the test.
    export TEMP="$work/tmp" XDG_CONFIG_HOME="$work/config" GST_AUDIOSINK=fakesink QT_QPA_PLATFORM=xcb
    mkdir -p "$TEMP"
    start_program "$orvanta" "$work/sample.db"
    echo "main window: $title"
    # The first scene is playing once its clip is out of the database.
    for _ in $(seq 1 300); do clip_written && break; sleep 0.2; done
    import -window root "$work/shot.png"
    colours=$(convert "$work/shot.png" -format '%k' info:)
    echo "screenshot colours: $colours"
    [ "$colours" -gt 16 ] || { echo "the screen is blank"; return 1; }
    clip_written || { echo "the first scene's clip was not written"; return 1; }
    stop_program
}

in_xvfb 1600x1000x24 "$fixtures" "$0" "$@"
