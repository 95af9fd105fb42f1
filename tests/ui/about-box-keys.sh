#!/usr/bin/env bash
# The built program under a window manager, driven by real key presses and clicks (xdotool, which
# sends them through XTest) as a user drives it: Shift+F10 opens the dialog's context menu, its
# entry "Info über Brevikon" the About box; once that is closed (with Esc, with Enter or with a
# click on its OK), the keys work on the dialog again: Esc ends it, and Space presses the button
# that had the focus before. Runs inside desktop-session.sh with BREVIKON_TEST_WM=1.
# Usage: about-box-keys.sh <brevikon>
set -euo pipefail
program=$1
status=0
fail() {
    echo "FAIL: $*" >&2
    status=1
}
[ -n "${DISPLAY:-}" ] || { echo "runs inside desktop-session.sh, which gives a display" >&2; exit 1; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/brevikon-keys.XXXXXX")
pid=
# shellcheck disable=SC2317 # called by the trap
cleanup() {
    if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
    rm -rf "$scratch"
}
trap cleanup EXIT
# No log-in can happen: nothing listens on port 1. The settings go to the scratch directory.
export BREVIKON_SERVER=127.0.0.1:1 XDG_CONFIG_HOME=$scratch/config XDG_DATA_HOME=$scratch/data

# The id of the first window of the program titled $1, once it is mapped; empty after 10 s.
window_titled() {
    local window=
    for _ in $(seq 200); do
        window=$(xdotool search --all --onlyvisible --pid "$pid" --name "^$1\$" 2>/dev/null |
            head -n1) || true
        if [ -n "$window" ] || ! kill -0 "$pid" 2>/dev/null; then break; fi
        sleep 0.05
    done
    echo "$window"
}

# Waits up to 3 s for the window $1 to be gone from the screen.
await_gone() {
    for _ in $(seq 60); do
        xdotool getwindowname "$1" >/dev/null 2>&1 || return 0
        xwininfo -id "$1" 2>/dev/null | grep -q "IsViewable" || return 0
        sleep 0.05
    done
    return 1
}

# Whether the program ends within 3 s.
ends() {
    for _ in $(seq 60); do
        kill -0 "$pid" 2>/dev/null || { wait "$pid" || true; pid=; return 0; }
        sleep 0.05
    done
    return 1
}

# Starts the program, opens the About box through the context menu and closes it the way $1 says.
# Leaves the id of the log-in dialog in $dialog; false when a step did not come about.
about_box_closed_with() {
    "$program" >/dev/null 2>"$scratch/err" </dev/null &
    pid=$!
    dialog=$(window_titled "VELDRA Brevikon")
    [ -n "$dialog" ] || { fail "$1: the dialog did not open"; return 1; }
    # As a user would, once the dialog has come up with the keyboard focus.
    xdotool windowactivate --sync "$dialog" >/dev/null 2>&1 || true
    sleep 0.3
    xdotool key shift+F10
    sleep 0.3
    # The menu's last entry; Enter takes it.
    xdotool key Up Return
    local about
    about=$(window_titled "Info über VELDRA Brevikon")
    [ -n "$about" ] || { fail "$1: the About box did not open"; return 1; }
    sleep 0.3
    case $1 in
    Esc) xdotool key Escape ;;
    Enter) xdotool key Return ;;
    OK)
        # The box's only button, right of its text.
        eval "$(xdotool getwindowgeometry --shell "$about")"
        # shellcheck disable=SC2153 # WIDTH and HEIGHT come from getwindowgeometry
        xdotool mousemove --window "$about" $((WIDTH * 89 / 100)) $((HEIGHT * 25 / 100)) click 1
        ;;
    esac
    await_gone "$about" || { fail "$1: the About box stayed open"; return 1; }
    sleep 0.2
}

for way in Esc Enter OK; do
    if about_box_closed_with "$way"; then
        xdotool key Escape
        ends || fail "About box closed with $way: Esc did not end the dialog"
    fi
    if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
    pid=
done

# Space presses the button that had the focus when the About box opened: OK, which logs in and
# reports that no connection could be made.
if about_box_closed_with Esc; then
    xdotool key space
    [ -n "$(window_titled "Konnte keine Verbindung zum POP3-Server aufbauen!")" ] ||
        fail "Space after the About box did not press OK"
fi

exit "$status"
