#!/usr/bin/env bash
# Starts the real orvanta under Xvfb on a sample database, checks that its main window shows the
# database and is not blank, then closes it as a session would and expects a clean exit.
set -euo pipefail
orvanta=$1
fixtures=$2

run() {
    export TEMP="$work/tmp" GST_AUDIOSINK=fakesink QT_QPA_PLATFORM=xcb
    mkdir -p "$TEMP"
    "$orvanta" "$work/sample.db" >"$work/out.log" 2>&1 &
    pid=$!
    title=""
    for _ in $(seq 1 150); do
        title=$(xwininfo -root -tree 2>/dev/null | grep -o '"Orvanta - [^"]*"' | head -n 1 || true)
        [ -n "$title" ] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.2
    done
    if [ -z "$title" ]; then
        echo "no main window with the database in its title"; cat "$work/out.log"; kill "$pid" 2>/dev/null; return 1
    fi
    echo "main window: $title"
    sleep 2  # let the first scene start playing
    import -window root "$work/shot.png"
    colours=$(convert "$work/shot.png" -format '%k' info:)
    echo "screenshot colours: $colours"
    [ "$colours" -gt 16 ] || { echo "the screen is blank"; return 1; }
    [ -s "$TEMP/Orvanta/"*.ogv ] || { echo "the first scene's clip was not written"; return 1; }
    kill -TERM "$pid"
    status=0
    for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
    if kill -0 "$pid" 2>/dev/null; then echo "orvanta did not end"; kill -9 "$pid"; return 1; fi
    wait "$pid" || status=$?
    echo "exit status: $status"
    [ "$status" -eq 0 ]
}
# Outside Xvfb: prepare, then run this script again inside it.
if [ "${3:-}" != --inside ]; then
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    cp "$fixtures/sample.db" "$fixtures/sample.source.ogv" "$work/"
    xvfb-run -a -s "-screen 0 1600x1000x24" "$0" "$orvanta" "$fixtures" --inside "$work"
else
    work=$4
    run
fi
