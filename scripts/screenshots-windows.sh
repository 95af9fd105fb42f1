#!/usr/bin/env bash
# Takes pictures of brevikon.exe under Wine and puts them into docs/: the log-in dialog, the About
# box opened from the system menu, and the box of a successful log-in against a private Dovecot.
# Wine's virtual desktop draws the title bars (there is no window manager), on a private Xvfb, in
# the Windows tests' Wine prefix.
# Usage: scripts/screenshots-windows.sh [Windows build directory]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build-windows}
cmake --build "$build" --target brevikon -j6 >/dev/null
export WINEPREFIX=$build/wine-prefix
# shellcheck disable=SC2016 # the inner script expands its own variables
exec "$top/tests/windows/with-dovecot.sh" bash -c '
set -euo pipefail
top=$1 exe=$2
read -r port address password <<<"$BREVIKON_TEST_DOVECOT"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
"$top/tests/windows/wine-prefix.sh" "$WINEPREFIX"
scratch=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$scratch/display" >/dev/null 2>&1 &
xvfb=$!
trap "kill $xvfb; wineserver --kill || true; rm -rf $scratch" EXIT
for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.05; done
DISPLAY=":$(head -n1 "$scratch/display")"
export DISPLAY
rm -f "$(winepath -u "$(wine cmd /c "echo %USERPROFILE%" | tr -d "\r")")/pop3mail.ini"
BREVIKON_SERVER="127.0.0.1:$port" wine explorer /desktop=Brevikon,560x340 "$exe" &
desktop=
for _ in $(seq 200); do
    desktop=$(xdotool search --name "Wine desktop" 2>/dev/null | head -n1) && [ -n "$desktop" ] && break
    sleep 0.05
done
[ -n "$desktop" ] || { echo "no Wine desktop" >&2; exit 1; }
sleep 3
# With no window manager the keys go to the window under the pointer: a click on the title bar
# makes the dialog the active window of Wine'"'"'s desktop.
xdotool mousemove --window "$desktop" 200 26 click 1
sleep 0.5
import -window "$desktop" "$top/docs/windows-login-dialog.png"
xdotool key alt+space; sleep 1; xdotool key Up Return; sleep 1.5
import -window "$desktop" "$top/docs/windows-about-box.png"
xdotool key Escape; sleep 1
xdotool key shift+Tab shift+Tab shift+Tab; xdotool type --delay 20 "$address"
xdotool key Tab; xdotool type --delay 20 "$password"; xdotool key Return; sleep 3
import -window "$desktop" "$top/docs/windows-message-box.png"
xdotool key Return; sleep 1
for picture in login-dialog about-box message-box; do echo "wrote $top/docs/windows-$picture.png"; done
' screenshots "$top" "$build/brevikon.exe"
