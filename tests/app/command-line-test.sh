#!/usr/bin/env bash
# The three executables' command lines (help, version, an unknown option), run without a display;
# then orvanta under Xvfb with a database that cannot be opened, ended by SIGTERM while the box
# that says so is open.
set -uo pipefail
# The program's own English texts, whatever the language of the desktop running the tests.
export LANGUAGE=en LC_ALL=C.UTF-8
bin=$(cd "$1" && pwd)
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# program | arguments | exit status | stream | text it must contain
cases=(
    "orvanta|--help|0|out|Usage: orvanta [options] [DATABASE]"
    "orvanta|-h|0|out|--version"
    "orvanta|--version|0|out|orvanta 1."
    "orvanta|--bogus|2|err|Usage: orvanta"
    "pellux|--help|0|out|usage: pellux IPC_BASE_NAME"
    "pellux|--version|0|out|pellux 1."
    "pellux|--bogus|2|err|usage: pellux"
    "tessello|-h|0|out|usage: tessello"
    "tessello|--version|0|out|tessello 1."
    "tessello|--bogus|1|err|usage: tessello"
)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for c in "${cases[@]}"; do
    IFS='|' read -r program argument status stream text <<<"$c"
    # No display: an answer that needs none must not try to open one (nor a database).
    (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb TEMP="$work" \
        timeout 60 "$bin/$program" "$argument" >"$work/out" 2>"$work/err")
    got=$?
    [ "$got" -eq "$status" ] || fail "$program $argument: exit status $got, not $status"
    grep -qF -- "$text" "$work/$stream" || fail "$program $argument: no \"$text\" on std$stream"
    [ ! -e "$work/$argument" ] || fail "$program $argument: made a file named after the option"
done

# SIGTERM while the start-up box about a database named on the command line is open.
echo "not a database" >"$work/broken.db"
cat >"$work/inside.sh" <<'INSIDE'
#!/usr/bin/env bash
bin=$1 work=$2
export TEMP="$work/tmp" GST_AUDIOSINK=fakesink QT_QPA_PLATFORM=xcb
mkdir -p "$TEMP"
"$bin/orvanta" "$work/broken.db" >"$work/orvanta.log" 2>&1 &
pid=$!
# The box and the main window: two shown top-level windows titled "Orvanta".
shown() {
    local n=0 id
    for id in $(xwininfo -root -children 2>/dev/null | awk '/"Orvanta": \("orvanta"/ {print $1}'); do
        xwininfo -id "$id" 2>/dev/null | grep -q 'IsViewable' && n=$((n + 1))
    done
    echo "$n"
}
boxes=0
for _ in $(seq 1 300); do
    boxes=$(shown)
    [ "$boxes" -ge 2 ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
done
[ "$boxes" -ge 2 ] || { echo "no box about the broken database"; cat "$work/orvanta.log"; kill -9 "$pid"; exit 1; }
kill -TERM "$pid"
for _ in $(seq 1 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
if kill -0 "$pid" 2>/dev/null; then echo "orvanta did not end on SIGTERM"; kill -9 "$pid"; exit 1; fi
wait "$pid"
status=$?
echo "exit status after SIGTERM: $status"
[ "$status" -eq 0 ]
INSIDE
chmod +x "$work/inside.sh"
xvfb-run -a -s "-screen 0 1280x1024x24" "$work/inside.sh" "$bin" "$work" || fail "SIGTERM at the start-up box"
[ "$failures" -eq 0 ] && echo "all command-line cases passed"
exit $((failures > 0))
