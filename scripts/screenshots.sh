#!/usr/bin/env bash
# Takes pictures of the log-in dialog, the About box and a message box on private desktops and puts
# them into docs/: on X11 with a window manager at the default text size (no suffix) and at 150 %
# text (-150), and as a Wayland client in weston (-wayland).
# Usage: scripts/screenshots.sh [build directory]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
cmake --build "$build" --target brevikon_screenshots -j6 >/dev/null
mkdir -p "$top/docs"
session=$top/tests/support/desktop-session.sh
shots=$build/tests/ui/brevikon_screenshots
BREVIKON_TEST_WM=1 "$session" "$shots" "$top/docs"
BREVIKON_TEST_WM=1 GDK_DPI_SCALE=1.5 "$session" "$shots" "$top/docs" -150
BREVIKON_TEST_WAYLAND=1 "$session" "$shots" "$top/docs" -wayland
for suffix in "" -150 -wayland; do
    for picture in login-dialog about-box message-box; do
        echo "wrote $top/docs/$picture$suffix.png"
    done
done
