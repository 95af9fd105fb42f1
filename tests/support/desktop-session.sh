#!/usr/bin/env bash
# Runs a command inside a private desktop session of its own: an X display (Xvfb), a D-Bus session
# bus and gnome-keyring serving the Secret Service on it, with an unlocked login keyring as a
# desktop session has once the user has logged in. HOME and the XDG
# directories point into a scratch directory, so nothing of the real user's files is touched.
# Everything started here ends with the command. Environment variables, each described where it
# is handled below, add to the session: BREVIKON_TEST_GTK_FONT (the desktop's font),
# BREVIKON_TEST_WM (a window manager), BREVIKON_TEST_WAYLAND (a Wayland compositor),
# BREVIKON_TEST_ACCESSIBILITY (the accessibility bus) and BREVIKON_SESSION_IN_MEMORY (where the
# session's files live).
set -euo pipefail

# BREVIKON_SESSION_IN_MEMORY=1 (as the tests run it): the session's files, the home and its
# keyring among them, in memory (/dev/shm) where the machine has that. The keyring daemon syncs
# its file to disk at each store, and on a disk that other programs keep busy that alone can take
# longer than the program waits for the keyring.
base=${TMPDIR:-/tmp}
if [ "${BREVIKON_SESSION_IN_MEMORY:-}" = 1 ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
    base=/dev/shm
fi
scratch=$(mktemp -d "$base/brevikon-session.XXXXXX")
xvfb_pid=
session_pid=
wm_pid=
weston_pid=
cleanup() {
    local status=$?
    if [ -n "$session_pid" ]; then kill "$session_pid" 2>/dev/null || true; fi
    if [ -n "$wm_pid" ]; then kill "$wm_pid" 2>/dev/null || true; fi
    if [ -n "$weston_pid" ]; then
        kill "$weston_pid" 2>/dev/null || true
        wait "$weston_pid" 2>/dev/null || true
    fi
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$scratch"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP

export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" \
    XDG_DATA_HOME="$scratch/home/.local/share" XDG_CACHE_HOME="$scratch/home/.cache" \
    XDG_RUNTIME_DIR="$scratch/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

# BREVIKON_TEST_GTK_FONT (e.g. "DejaVu Serif 13"): the desktop's font, through the toolkit's own
# setting, as a user sets it.
if [ -n "${BREVIKON_TEST_GTK_FONT:-}" ]; then
    mkdir -p "$XDG_CONFIG_HOME/gtk-3.0"
    printf '[Settings]\ngtk-font-name=%s\n' "$BREVIKON_TEST_GTK_FONT" \
        >"$XDG_CONFIG_HOME/gtk-3.0/settings.ini"
fi

# Xvfb picks a free display number itself and writes it to the descriptor it is given. Its
# resolution is the toolkit's default one (96 dpi), so that a window manager's fonts come out
# as large as the program's. -noreset: by default the server resets whenever its last client
# leaves, and drops a client that is still in its connection set-up then; with no window
# manager, every program the test starts just after another one ended (a quick xdotool, the
# previous run) could fail with "cannot open the display".
Xvfb -displayfd 3 -screen 0 1280x1024x24 -dpi 96 -nolisten tcp -noreset 3>"$scratch/display" \
    >"$scratch/xvfb.log" 2>&1 </dev/null &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$scratch/display" ] && break
    sleep 0.05
done
[ -s "$scratch/display" ] || { echo "Xvfb did not start:" >&2; cat "$scratch/xvfb.log" >&2; exit 1; }
display=$(head -n1 "$scratch/display")
export DISPLAY=":$display"

# BREVIKON_TEST_WM=1: a window manager (openbox) on the display, which frames the windows with
# title bars as a desktop does. Its title font is given to the test as BREVIKON_SESSION_TITLE_FONT.
if [ "${BREVIKON_TEST_WM:-}" = 1 ]; then
    export BREVIKON_SESSION_TITLE_FONT="DejaVu Sans Bold 10"
    cat >"$scratch/openbox.xml" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <theme>
    <name>Clearlooks</name>
    <titleLayout>NLIMC</titleLayout>
    <font place="ActiveWindow"><name>DejaVu Sans</name><size>10</size><weight>bold</weight></font>
    <font place="InactiveWindow"><name>DejaVu Sans</name><size>10</size><weight>bold</weight></font>
  </theme>
  <focus><focusNew>yes</focusNew></focus>
</openbox_config>
EOF
    openbox --sm-disable --config-file "$scratch/openbox.xml" >"$scratch/openbox.log" 2>&1 \
        </dev/null &
    wm_pid=$!
    for _ in $(seq 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
        sleep 0.05
    done
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" ||
        { echo "the window manager did not start:" >&2; cat "$scratch/openbox.log" >&2; exit 1; }
    # openbox names itself on the screen before it has read its theme and entered its event loop,
    # and a window mapped in between is never mapped at all. So the session begins once openbox
    # has framed a probe window; a probe lost that way is replaced after a second, for 20 s.
    managed=
    probe_deadline=$((SECONDS + 20))
    while [ -z "$managed" ] && [ "$SECONDS" -lt "$probe_deadline" ]; do
        xmessage -name brevikon-session-probe probe >/dev/null 2>&1 </dev/null &
        probe_pid=$!
        for _ in $(seq 20); do
            if xprop -name brevikon-session-probe WM_STATE 2>/dev/null | grep -q "state: Normal"; then
                managed=1
                break
            fi
            sleep 0.05
        done
        kill "$probe_pid" 2>/dev/null || true
        wait "$probe_pid" 2>/dev/null || true
    done
    [ -n "$managed" ] ||
        { echo "the window manager framed no window:" >&2; cat "$scratch/openbox.log" >&2; exit 1; }
fi

# BREVIKON_TEST_WAYLAND=1: a Wayland desktop instead: a private weston, whose X11 back end draws
# its screen into the X display above and takes its input from there. The command runs as a
# Wayland client with no X display of its own; BREVIKON_SESSION_X_DISPLAY names the one weston
# draws into, for input and pictures from outside.
if [ "${BREVIKON_TEST_WAYLAND:-}" = 1 ]; then
    weston --backend=x11-backend.so --use-pixman --socket=brevikon-wayland --width=1024 \
        --height=768 --idle-time=0 >"$scratch/weston.log" 2>&1 </dev/null &
    weston_pid=$!
    for _ in $(seq 200); do
        [ -S "$XDG_RUNTIME_DIR/brevikon-wayland" ] && break
        sleep 0.05
    done
    [ -S "$XDG_RUNTIME_DIR/brevikon-wayland" ] ||
        { echo "weston did not start:" >&2; cat "$scratch/weston.log" >&2; exit 1; }
    export WAYLAND_DISPLAY=brevikon-wayland GDK_BACKEND=wayland \
        BREVIKON_SESSION_X_DISPLAY="$DISPLAY"
    unset DISPLAY
fi

export BREVIKON_SESSION_SCRATCH="$scratch"
# BREVIKON_TEST_ACCESSIBILITY=1: the programs offer their windows to assistive technologies over
# AT-SPI, whose bus the session bus starts on demand (at-spi2-core), as a screen reader finds them.
# Otherwise no accessibility bus: nothing needs it, and it would only start more daemons.
if [ "${BREVIKON_TEST_ACCESSIBILITY:-}" = 1 ]; then
    unset NO_AT_BRIDGE
else
    export NO_AT_BRIDGE=1
fi
# shellcheck disable=SC2016 # the session's own script, which expands its own variables
dbus-run-session -- bash -c '
    set -e
    printf "session-only" | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>"$BREVIKON_SESSION_SCRATCH/keyring.log"
    for _ in $(seq 100); do
        if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
               org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
               grep -q "boolean true"; then
            exec "$@"
        fi
        sleep 0.05
    done
    echo "the keyring did not come up on the session bus" >&2
    exit 1
' desktop-session "$@" &
session_pid=$!
wait "$session_pid"
