#!/usr/bin/env bash
# The built program under a window manager, driven by real key presses and clicks (xdotool, which
# sends them through XTest) as a user drives it: Shift+F10 opens the dialog's context menu, its
# entry "Info über Brevikon" the About box; once that is closed (with Esc, with Enter or with a
# click on its OK), the keys work on the dialog again: Esc ends it, and Space presses the button
# that had the focus before. Shift+F10 and the Menu key open the menu on the dialog, never at the
# pointer. Each key waits for what it acts on (the window that has the focus, the menu); a step
# that does not come about is reported with the program's standard error and whether it still
# runs or how it ended. Runs inside desktop-session.sh with BREVIKON_TEST_WM=1.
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

# How long the program gets for each step: to show a window, to take one off the screen, to end.
# On a busy machine a start alone can take many seconds; each wait ends once its step is done.
limit=20

# For a step that did not come about: whether the program still runs (and which windows it has
# made, on the screen or not yet) or how it ended, and what it wrote to standard error.
report_program() {
    local rc=0 id windows=() signal=
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
        mapfile -t windows < <(xdotool search --pid "$pid" 2>/dev/null)
        echo "  the program still runs; its windows: ${#windows[@]}" >&2
        for id in "${windows[@]}"; do
            echo "    \"$(xdotool getwindowname "$id" 2>/dev/null)\":" \
                "$(xwininfo -id "$id" 2>/dev/null | sed -n 's/^ *Map State: //p')," \
                "WM_STATE $(xprop -id "$id" WM_STATE 2>/dev/null | sed -n 's/^.*state: //p')" >&2
        done
        # Where each of its threads waits (the kernel's name for the wait, and the state).
        local task
        for task in /proc/"$pid"/task/*; do
            echo "    thread ${task##*/} ($(cat "$task/comm" 2>/dev/null)):" \
                "$(cut -d' ' -f3 "$task/stat" 2>/dev/null) in $(cat "$task/wchan" 2>/dev/null)" >&2
        done
        # The window manager, which maps the program's windows for it.
        if pgrep -x openbox >/dev/null; then
            echo "  the window manager runs: $(pgrep -x openbox | tr '\n' ' ')" >&2
        else
            echo "  the window manager does not run" >&2
        fi
        if [ -s "${BREVIKON_SESSION_SCRATCH:-}/openbox.log" ]; then
            sed 's/^/    openbox: /' "$BREVIKON_SESSION_SCRATCH/openbox.log" >&2
        fi
    elif [ -n "$pid" ]; then
        wait "$pid" || rc=$?
        pid=
        if [ "$rc" -gt 128 ]; then signal=" (SIG$(kill -l $((rc - 128))))"; fi
        echo "  the program ended with status $rc$signal" >&2
    fi
    echo "  its standard error:" >&2
    if [ -s "$scratch/err" ]; then
        sed 's/^/    /' "$scratch/err" >&2
    else
        echo "    (nothing)" >&2
    fi
}
step_failed() {
    fail "$@"
    report_program
}

# Runs "$@" until it succeeds, for up to $limit seconds; false if it never did. Once the program
# has ended, one last run decides.
await() {
    local until=$((SECONDS + limit))
    until "$@"; do
        if ! kill -0 "$pid" 2>/dev/null; then
            "$@"
            return
        fi
        [ "$SECONDS" -lt "$until" ] || return 1
        sleep 0.05
    done
}

# Whether a window of the program titled $1 is mapped; its id goes to $window.
# shellcheck disable=SC2317 # run through await
shown() {
    window=$(xdotool search --all --onlyvisible --pid "$pid" --name "^$1\$" 2>/dev/null |
        head -n1) || true
    [ -n "$window" ]
}

# Whether a context menu of the program is on the screen; its id goes to $menu.
# shellcheck disable=SC2317 # run through await
menu_shown() {
    local id
    for id in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
        menu=$id
        [[ $(xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null) != *_POPUP_MENU* ]] || return 0
    done
    return 1
}

# Whether no context menu of the program is on the screen.
# shellcheck disable=SC2317 # run through await
no_menu_shown() {
    ! menu_shown
}

# Whether the window $1 has the keyboard focus.
# shellcheck disable=SC2317 # run through await
active() {
    [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]
}

# Whether the window $1 is gone from the screen.
# shellcheck disable=SC2317 # run through await
gone() {
    xdotool getwindowname "$1" >/dev/null 2>&1 || return 0
    [[ $(xwininfo -id "$1" 2>/dev/null) != *IsViewable* ]]
}

# Whether the program has ended; then it is waited for.
# shellcheck disable=SC2317 # run through await
ended() {
    kill -0 "$pid" 2>/dev/null && return 1
    wait "$pid" || true
    pid=
}

# Starts the program, opens the About box through the context menu and closes it the way $1 says.
# Leaves the id of the log-in dialog in $dialog; false when a step did not come about.
about_box_closed_with() {
    "$program" >/dev/null 2>"$scratch/err" </dev/null &
    pid=$!
    await shown "VELDRA Brevikon" || { step_failed "$1: the dialog did not open"; return 1; }
    dialog=$window
    # As a user would, once the dialog has come up with the keyboard focus.
    xdotool windowactivate "$dialog" >/dev/null 2>&1 || true
    await active "$dialog" || { step_failed "$1: the dialog did not get the focus"; return 1; }
    sleep 0.3
    xdotool key shift+F10
    await menu_shown || { step_failed "$1: Shift+F10 opened no context menu"; return 1; }
    sleep 0.3
    # The menu's last entry; Enter takes it.
    xdotool key Up Return
    await shown "Info über VELDRA Brevikon" ||
        { step_failed "$1: the About box did not open"; return 1; }
    local about=$window
    await active "$about" || { step_failed "$1: the About box did not get the focus"; return 1; }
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
    await gone "$about" || { step_failed "$1: the About box stayed open"; return 1; }
    await active "$dialog" ||
        { step_failed "$1: the dialog did not get the focus back"; return 1; }
    sleep 0.2
}

for way in Esc Enter OK; do
    if about_box_closed_with "$way"; then
        xdotool key Escape
        await ended || step_failed "About box closed with $way: Esc did not end the dialog"
    fi
    if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
    pid=
done

# A menu opened from the keyboard shows on the dialog, at its focused control, wherever the pointer
# is: here in the screen's far corner, outside the dialog.
"$program" >/dev/null 2>"$scratch/err" </dev/null &
pid=$!
if await shown "VELDRA Brevikon"; then
    dialog=$window
    xdotool windowactivate "$dialog" >/dev/null 2>&1 || true
    await active "$dialog" || step_failed "menu keys: the dialog did not get the focus"
    eval "$(xdotool getwindowgeometry --shell "$dialog")"
    left=$X top=$Y right=$((X + WIDTH)) bottom=$((Y + HEIGHT))
    xdotool mousemove 1275 1020
    sleep 0.3
    for key in shift+F10 Menu; do
        xdotool key "$key"
        if ! await menu_shown; then
            step_failed "$key opened no context menu"
            continue
        fi
        eval "$(xdotool getwindowgeometry --shell "$menu")"
        if [ "$X" -lt "$left" ] || [ "$X" -gt "$right" ] || [ "$Y" -lt "$top" ] ||
            [ "$Y" -gt "$bottom" ]; then
            fail "$key opened the menu at $X,$Y, outside the dialog at $left,$top-$right,$bottom"
        fi
        xdotool key Escape
        await no_menu_shown || step_failed "$key: Esc did not close the menu"
        sleep 0.2
    done
else
    step_failed "menu keys: the dialog did not open"
fi
if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
pid=

# Space presses the button that had the focus when the About box opened: OK, which logs in and
# reports that no connection could be made.
if about_box_closed_with Esc; then
    xdotool key space
    await shown "Konnte keine Verbindung zum POP3-Server aufbauen!" ||
        step_failed "Space after the About box did not press OK"
fi

exit "$status"
