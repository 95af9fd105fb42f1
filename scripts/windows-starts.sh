#!/usr/bin/env bash
# Starts brevikon.exe under Wine many times over with a stored profile, as a user does who opens
# the dialog and closes it, to catch what goes wrong at start-up once in a few hundred starts. A
# private Xvfb with openbox, a Wine prefix of its own in a scratch directory; first one log-in
# against a peer that answers "+OK" to everything (tests/windows/pop3_recorder.py) stores address
# and protected password; then each start waits for the dialog and closes it with Esc.
# A start is reported when it ends with a status other than 0, writes to standard error (a failed
# toolkit assertion is a line there) or shows no dialog within 15 s; its standard error is kept.
# Usage: scripts/windows-starts.sh <brevikon.exe> [starts, default 1000] [report dir]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
exe=$(realpath "${1:?usage: $0 <brevikon.exe> [starts] [report dir]}")
starts=${2:-1000}
report=$(mkdir -p "${3:-windows-starts}" && realpath "${3:-windows-starts}")
# shellcheck disable=SC2016 # the inner script expands its own variables
exec "$top/tests/windows/with-xvfb.sh" bash -c '
set -uo pipefail
top=$1 exe=$2 starts=$3 report=$4
scratch=$(mktemp -d)
export WINEPREFIX=$scratch/prefix WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES="mscoree,mshtml="
"$top/tests/windows/wine-prefix.sh" "$WINEPREFIX"
wineserver -p
openbox >/dev/null 2>&1 &
wm=$!
trap "kill $wm; wineserver --kill; rm -rf $scratch" EXIT
await_window() {
    local id
    for _ in $(seq 300); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1) || true
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.05
    done
    return 1
}
python3 "$top/tests/windows/pop3_recorder.py" "$scratch" >"$scratch/port" &
peer=$!
for _ in $(seq 100); do [ -s "$scratch/port" ] && break; sleep 0.05; done
BREVIKON_SERVER=127.0.0.1:$(cat "$scratch/port") wine "$exe" &
program=$!
dialog=$(await_window "^VELDRA Brevikon$") || { echo "no dialog at the first start" >&2; exit 1; }
sleep 0.5
xdotool windowfocus --sync "$dialog"
xdotool key --delay 60 shift+Tab shift+Tab shift+Tab
xdotool type --delay 20 kunde@veldra.example
xdotool key Tab
xdotool type --delay 20 geheim
xdotool key Return
box=$(await_window "^Success$") || { echo "no Success box at the first start" >&2; exit 1; }
xdotool windowfocus --sync "$box"
xdotool key Return
wait "$program"
kill "$peer"
reported=0
for start in $(seq "$starts"); do
    BREVIKON_SERVER=127.0.0.1:1 wine "$exe" >/dev/null 2>"$scratch/stderr" &
    program=$!
    shown=1
    dialog=$(await_window "^VELDRA Brevikon$") || shown=0
    # Esc until the dialog is gone: a key that comes while the window is still being mapped is lost.
    for step in $(seq 100); do
        kill -0 "$program" 2>/dev/null || break
        [ "$shown" = 0 ] || [ $((step % 5)) -ne 1 ] || xdotool key --window "$dialog" Escape 2>/dev/null
        sleep 0.1
    done
    kill "$program" 2>/dev/null
    status=0
    wait "$program" || status=$?
    if [ "$status" -ne 0 ] || [ -s "$scratch/stderr" ] || [ "$shown" = 0 ]; then
        reported=$((reported + 1))
        echo "start $start: status $status, dialog shown: $shown" | tee -a "$report/summary"
        cp "$scratch/stderr" "$report/stderr-$start.txt"
    fi
done
echo "$starts starts, $reported reported" | tee -a "$report/summary"
' windows-starts "$top" "$exe" "$starts" "$report"
