#!/usr/bin/env bash
# The program's failure boxes as a user reads them under Wine: in Wine's own desktop, which draws
# title bars, at 96 and at 192 dots per inch (Wine's LogPixels), the box for no connection and the
# box for a server that hangs up at once each show their whole caption in the title bar. The
# box's width is read against the width of its caption in the caption font (window-probe.exe).
# Usage: message-box-test.sh <brevikon.exe> <window-probe.exe>   (WINEPREFIX and DISPLAY set:
# with-xvfb.sh)
# BREVIKON_SCREENSHOTS=<dir> keeps a picture of the screen at each box in <dir>.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exe=$1
probe=$2
export WINEPREFIX=${WINEPREFIX:?the test sets it} WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
"$here/wine-prefix.sh" "$WINEPREFIX"
desktop=brevikon-boxes
dpi_key='HKCU\Control Panel\Desktop'

scratch=$(mktemp -d "${TMPDIR:-/tmp}/brevikon-message-box.XXXXXX")
pids=()
cleanup() {
    local status=$?
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wine reg delete "$dpi_key" /v LogPixels /f >/dev/null 2>&1 || true
    wineserver --kill 2>/dev/null || true
    rm -rf "$scratch"
    exit "$status"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
[ -n "${DISPLAY:-}" ] || fail "no DISPLAY (with-xvfb.sh gives one)"

# A server that hangs up on every connection at once.
mkfifo "$scratch/port"
/usr/bin/python3 -c '
import socket
listener = socket.create_server(("127.0.0.1", 0))
print(listener.getsockname()[1], flush=True)
while True:
    listener.accept()[0].close()
' >"$scratch/port" &
pids+=($!)
read -r hang_up_port <"$scratch/port"

# Runs window-probe.exe in the desktop with the arguments given, its last one the name of its
# result in the scratch directory, and waits for that result. (A program started in an existing
# desktop runs on after `wine explorer` has returned.)
in_desktop() {
    local result=$scratch/${*: -1}
    rm -f "$result"
    wine explorer "/desktop=$desktop,1024x768" "${@:1:$#-1}" "$(winepath -w "$result")"
    for _ in $(seq 300); do [ -s "$result" ] && return 0; sleep 0.1; done
    fail "window-probe $2 \"$3\": no result"
}

wine_major=$(wine --version | sed -E 's/^wine-([0-9]+).*/\1/')
servers=("127.0.0.1:1" "127.0.0.1:$hang_up_port")
captions=("Konnte keine Verbindung zum POP3-Server aufbauen!"
          "Fehler bei der Komunikation mit dem POP3-Server.")
for dpi in 96 192; do
    wine reg add "$dpi_key" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
    for i in 0 1; do
        BREVIKON_SERVER=${servers[$i]} wine explorer "/desktop=$desktop,1024x768" "$exe" &
        program=$!
        pids+=("$program")
        # The desktop stands before anything else starts in it: a second `wine explorer
        # /desktop=` that comes first makes the desktop itself and stays with it.
        timeout 30 xdotool search --sync --name "^$desktop - " >/dev/null ||
            fail "no desktop $desktop"
        # The dialog stands; Enter logs in. From Wine 10 on, each window in the desktop has an X
        # window of its own, where the dialog is awaited: a program started in the desktop (the
        # probe) would leave the dialog without the keyboard there. Older Wines have none: the
        # probe reads a field of the dialog.
        if [ "$wine_major" -ge 10 ]; then
            timeout 30 xdotool search --sync --name "^VELDRA Brevikon\$" >/dev/null ||
                fail "no dialog in the desktop"
        else
            in_desktop "$probe" text "VELDRA Brevikon" 1000 dialog
        fi
        sleep 0.3
        xdotool search --name "^$desktop - " windowfocus --sync key Return ||
            fail "no desktop window \"$desktop - …\" to press Enter in"
        in_desktop "$probe" caption "${captions[$i]}" box
        [ -z "${BREVIKON_SCREENSHOTS:-}" ] ||
            import -window root "$BREVIKON_SCREENSHOTS/message-box-$dpi-dpi-$i.png"
        read -r seen width room extent < <(tr -d '\r' <"$scratch/box")
        echo "$dpi dpi, \"${captions[$i]}\": box $width px wide, title room $room px, caption $extent px"
        [ "$seen" = "$dpi" ] || fail "the box stands at $seen dpi, not $dpi"
        [ "$extent" -le "$room" ] || fail "the caption needs $extent px, the title bar has $room px"
        # Enter closes the box; the desktop goes with everything in it, for the next start (it is
        # ended below whether the key reached it or not).
        xdotool search --name "^$desktop - " windowfocus --sync key Return || true
        wineserver --kill 2>/dev/null || true
        wait "$program" || true
        wineserver --wait 2>/dev/null || true
    done
done
echo "every caption whole in its title bar at 96 and 192 dpi"
