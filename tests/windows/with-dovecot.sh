#!/usr/bin/env bash
# Runs a command with a private Dovecot on loopback (scripts/pop3-sandbox.sh), which it names in
# BREVIKON_TEST_DOVECOT as "port address password". The server ends with the command.
#   with-dovecot.sh <command> [arguments...]
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
dir=$(mktemp -d "${TMPDIR:-/tmp}/brevikon-dovecot.XXXXXX")
chmod 755 "$dir" # Dovecot's own users reach into it
address=kunde@veldra.example
password=geheim-$$
cleanup() {
    "$top/scripts/pop3-sandbox.sh" stop "$dir" >/dev/null 2>&1 || true
    rm -rf "$dir"
}
trap cleanup EXIT
port=$(printf '%s:%s\n' "$address" "$password" |
    "$top/scripts/pop3-sandbox.sh" start "$dir" --users-stdin --owner $$)
export BREVIKON_TEST_DOVECOT="$port $address $password"
"$@"
