# shellcheck shell=bash
# What the Windows package tests share, sourced by each: the lines they print for what they saw
# (step, ok, fail, expect, with the count of failures), and a private X display for Wine.

failures=0
step() { printf '== %s (at %d s)\n' "$*" "$SECONDS"; }
ok() { printf 'ok: %s\n' "$*"; }
fail() {
    printf 'FAIL: %s\n' "$*"
    failures=$((failures + 1))
}
# expect <what> <expected> <seen>
expect() {
    if [ "$2" = "$3" ]; then ok "$1: $3"; else fail "$1: expected '$2', saw '$3'"; fi
}

# start_display <dir>: an Xvfb of its own, its log and display number in <dir>; exports DISPLAY.
xvfb_pid=
start_display() {
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$1/display" \
        >"$1/xvfb.log" 2>&1 </dev/null &
    xvfb_pid=$!
    for _ in $(seq 100); do
        [ -s "$1/display" ] && break
        sleep 0.1
    done
    [ -s "$1/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
    DISPLAY=":$(head -n1 "$1/display")"
    export DISPLAY
}
stop_display() {
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
}

# start_scratch <name> <tool>...: skips the test (status 77) where a tool is missing, else makes
# its scratch directory ($scratch, its Wine prefix $scratch/prefix), which is removed at the end
# with the display and Wine's processes; a test's own clean-up goes into the function also_stop.
also_stop() { :; }
start_scratch() {
    local name=$1 tool
    shift
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
    done
    scratch=$(mktemp -d "${TMPDIR:-/tmp}/brevikon-$name.XXXXXX")
    trap stop_scratch EXIT
    trap 'exit 143' TERM INT HUP
}
stop_scratch() {
    local status=$?
    WINEPREFIX=$scratch/prefix wineserver -k 2>/dev/null || true
    also_stop
    stop_display
    rm -rf "$scratch"
    exit "$status"
}

# A Wine prefix of the test's own in $scratch/prefix, and a home beside it; make_prefix also
# makes the prefix and waits for it.
use_prefix() {
    export WINEPREFIX=$scratch/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    export HOME=$scratch/home
    mkdir -p "$HOME"
}
make_prefix() {
    use_prefix
    wineboot -i >/dev/null 2>&1
    wineserver -w
}
