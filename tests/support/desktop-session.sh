#!/usr/bin/env bash
# Runs a command inside a private desktop session of its own: an X display (Xvfb), a D-Bus session
# bus and gnome-keyring serving the Secret Service on it, with an unlocked login keyring as a
# desktop session has once the user has logged in. HOME and the XDG
# directories point into a scratch directory, so nothing of the real user's files is touched.
# Everything started here ends with the command.
set -euo pipefail

scratch=$(mktemp -d "${TMPDIR:-/tmp}/brevikon-session.XXXXXX")
xvfb_pid=
session_pid=
cleanup() {
    local status=$?
    if [ -n "$session_pid" ]; then kill "$session_pid" 2>/dev/null || true; fi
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

# Xvfb picks a free display number itself and writes it to the descriptor it is given.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/display" \
    >"$scratch/xvfb.log" 2>&1 </dev/null &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$scratch/display" ] && break
    sleep 0.05
done
[ -s "$scratch/display" ] || { echo "Xvfb did not start:" >&2; cat "$scratch/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$scratch/display")"

export BREVIKON_SESSION_SCRATCH="$scratch"
# No accessibility bus: nothing here needs it, and it would only start more daemons.
export NO_AT_BRIDGE=1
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
