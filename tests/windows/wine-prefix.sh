#!/usr/bin/env bash
# Makes a private Wine prefix for the Windows tests, once: `wine-prefix.sh <dir>` returns at
# once where <dir> is a prefix already. Several tests starting at the same time wait for one
# another (flock). A new prefix takes Wine some 10 to 40 seconds.
# Each test that runs Wine in the prefix calls it first, so it also ends the Wine server that an
# earlier test left: that server lives some seconds past its last program, with the desktop it
# made for that test's display (or for none), and a program started on it meanwhile can make no
# window on this test's display (CreateDialogIndirect fails with error 1400).
# It also makes $XDG_RUNTIME_DIR where that is given but missing (the tests give one of their own),
# with the mode 0700 that Wine asks of it.
set -euo pipefail
prefix=${1:?usage: wine-prefix.sh <dir>}
mkdir -p "$(dirname "$prefix")"
exec 9>"$prefix.lock"
flock 9
if [ -n "${XDG_RUNTIME_DIR:-}" ] && [ ! -d "$XDG_RUNTIME_DIR" ]; then
    mkdir -p "$(dirname "$XDG_RUNTIME_DIR")"
    mkdir -m 0700 "$XDG_RUNTIME_DIR"
fi
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ -f "$prefix/system.reg" ]; then
    wineserver --kill 2>/dev/null || true
    wineserver --wait 2>/dev/null || true
    exit 0
fi
# No display: the prefix needs none, and Wine then opens no window of its own.
env -u DISPLAY -u WAYLAND_DISPLAY wineboot --init >/dev/null 2>&1
wineserver --wait
[ -f "$prefix/system.reg" ] || { echo "wine-prefix.sh: Wine made no prefix in $prefix" >&2; exit 1; }
