#!/usr/bin/env bash
# Takes pictures of the log-in dialog and the About box on a private display and puts them into
# docs/. Usage: scripts/screenshots.sh [build directory]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
cmake --build "$build" --target brevikon_screenshots -j"$(nproc)" >/dev/null
mkdir -p "$top/docs"
"$top/tests/support/desktop-session.sh" "$build/tests/ui/brevikon_screenshots" "$top/docs"
echo "wrote $top/docs/login-dialog.png and $top/docs/about-box.png"
