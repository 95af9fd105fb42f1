#!/usr/bin/env bash
# Runs a command with a private Dovecot on loopback (scripts/pop3-sandbox.sh), which it names in
# BREVIKON_TEST_DOVECOT as "port address password". The server ends with the command.
#   with-dovecot.sh <command> [arguments...]
# With BREVIKON_TEST_DOVECOT_TLS=pop3s or stls the server speaks TLS from the first byte or after
# STLS, with the test trust's certificate (run inside tests/tls/with-test-trust.sh).
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
tls=()
case ${BREVIKON_TEST_DOVECOT_TLS:-} in
'') ;;
pop3s | stls)
    pki=${BREVIKON_TEST_PKI:?BREVIKON_TEST_DOVECOT_TLS needs the test trust (tests/tls/with-test-trust.sh)}
    tls=(--tls-cert "$pki/server-chain.pem" --tls-key "$pki/server-key.pem")
    [ "$BREVIKON_TEST_DOVECOT_TLS" = stls ] || tls+=(--pop3s)
    ;;
*) echo "with-dovecot.sh: BREVIKON_TEST_DOVECOT_TLS is pop3s, stls or empty" >&2 && exit 2 ;;
esac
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
    "$top/scripts/pop3-sandbox.sh" start "$dir" --users-stdin --owner $$ "${tls[@]}")
export BREVIKON_TEST_DOVECOT="$port $address $password"
"$@"
