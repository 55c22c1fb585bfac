# Sourced by the tests that start the real orvanta under Xvfb on the sample database: the private X
# server around the calling script, the start that waits for the main window, and the end as a
# session would end it. The caller defines run() and uses $work, $pid and $window.

# in_xvfb SCREEN FIXTURES SCRIPT ARGS...: outside Xvfb (ARGS without "--inside WORK" as the 3rd
# and 4th), copies the sample database into a new work folder and runs SCRIPT again inside a
# private X server of the size SCREEN; inside it, runs run() with $work set.
in_xvfb() {
    local screen=$1 fixtures=$2 script=$3
    shift 3
    if [ "${3:-}" != --inside ]; then
        work=$(mktemp -d)
        trap 'rm -rf "$work"' EXIT
        cp "$fixtures/sample.db" "$fixtures/sample.source.ogv" "$work/"
        xvfb-run -a -s "-screen 0 $screen" "$script" "$1" "$2" --inside "$work"
    else
        work=$4
        run
    fi
}

# start_program COMMAND...: starts the program in the background ($pid), its output in
# $work/out.log, and waits up to 60 s for its main window with the sample database in the title
# ($window, $title).
start_program() {
    "$@" >"$work/out.log" 2>&1 &
    pid=$!
    window=""
    for _ in $(seq 1 300); do
        window=$(xdotool search --name "^Orvanta - .*sample.db" 2>/dev/null | head -n 1 || true)
        [ -n "$window" ] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.2
    done
    if [ -z "$window" ]; then
        echo "no main window with the database"; cat "$work/out.log"; kill "$pid" 2>/dev/null; return 1
    fi
    title=$(xdotool getwindowname "$window")
}

# stop_program: SIGTERM, as a session ends; the program must be gone within 30 s with status 0.
stop_program() {
    kill -TERM "$pid"
    local status=0
    for _ in $(seq 1 150); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
    if kill -0 "$pid" 2>/dev/null; then echo "orvanta did not end"; kill -9 "$pid"; return 1; fi
    wait "$pid" || status=$?
    echo "exit status: $status"
    [ "$status" -eq 0 ]
}
