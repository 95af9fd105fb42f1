#!/usr/bin/env bash
# Runs a cross-built Windows program under Wine, as CMake's cross-compiling emulator: the
# Windows tests' programs, and brevikon.exe for the tests that drive it.
#
#   wine-run.sh <program.exe> [arguments...]
#
# The Wine prefix is $WINEPREFIX, which the tests set to the one wine-prefix.sh made for this
# test run (never the user's own ~/.wine); without it the prefix is made here, beside the
# program. Wine is quiet (WINEDEBUG=-all) and asks for no Mono or Gecko. The program's exit
# status is this script's.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[ $# -ge 1 ] || { echo "usage: $0 <program.exe> [arguments...]" >&2; exit 2; }
export WINEPREFIX=${WINEPREFIX:-$(cd "$(dirname "$1")" && pwd)/wine-prefix}
"$here/wine-prefix.sh" "$WINEPREFIX"
export WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES="mscoree,mshtml="
exec wine "$@"
