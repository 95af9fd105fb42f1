#!/usr/bin/env bash
# Builds Brevikon and opens it against a local demo POP3 server (a private Dovecot on loopback)
# with the demo account below. The tool's settings go to a demo directory in the build tree,
# so the settings of a real account stay untouched. Usage: scripts/demo.sh
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build
demo_user=demo@veldra.example
demo_password=brevikon-demo

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No graphical display: Brevikon is a desktop tool. Run this in a desktop session" >&2
    echo "(or with DISPLAY set, e.g. under Xvfb)." >&2
    exit 1
fi

"$top/scripts/deps.sh" demo
cmake -S "$top" -B "$build" >/dev/null
cmake --build "$build" -j"$(nproc)" --target brevikon

server_dir=$(mktemp -d "${TMPDIR:-/tmp}/brevikon-demo.XXXXXX")
chmod 755 "$server_dir"
trap '"$top/scripts/pop3-sandbox.sh" stop "$server_dir" >/dev/null 2>&1 || true; rm -rf "$server_dir"' EXIT
port=$("$top/scripts/pop3-sandbox.sh" start "$server_dir" --user "$demo_user:$demo_password")

echo "Demo POP3 server on 127.0.0.1:$port"
echo "  E-Mail-Adresse: $demo_user"
echo "  Kennwort:       $demo_password"
mkdir -p "$build/demo-home/config" "$build/demo-home/data"
BREVIKON_SERVER="127.0.0.1:$port" XDG_CONFIG_HOME="$build/demo-home/config" \
    XDG_DATA_HOME="$build/demo-home/data" "$build/brevikon"
