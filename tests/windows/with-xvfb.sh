#!/usr/bin/env bash
# Runs a command on a private X display (Xvfb, no window manager), which ends with it.
#   with-xvfb.sh <command> [arguments...]
set -euo pipefail
scratch=$(mktemp -d "${TMPDIR:-/tmp}/brevikon-xvfb.XXXXXX")
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$scratch/display" >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true; rm -rf "$scratch"' EXIT
for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.05; done
[ -s "$scratch/display" ] || { echo "with-xvfb.sh: Xvfb did not start" >&2; exit 1; }
DISPLAY=":$(head -n1 "$scratch/display")"
export DISPLAY
"$@"
