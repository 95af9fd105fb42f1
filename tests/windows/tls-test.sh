#!/usr/bin/env bash
# The Windows TLS build's log-in under Wine, inside the test trust (tests/tls/with-test-trust.sh)
# and beside a Dovecot that speaks the build's TLS (with-dovecot.sh): starts the servers of
# tls_peer.py twice, TLS from the first byte and after STLS, runs the test program against them
# and then checks their logs: the trusted servers got USER, no other server ever did, every
# session that carried commands ended with the client's close notice, and the server name went out
# for names only, never for an address.
#   tls-test.sh <brevikon_tls_test.exe> <brevikon.exe>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[ $# -eq 2 ] || { echo "usage: $0 <brevikon_tls_test.exe> <brevikon.exe>" >&2; exit 2; }
test_program=$1 program=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
: "${BREVIKON_TEST_PKI:?run inside tests/tls/with-test-trust.sh}"

dir=$(mktemp -d "${TMPDIR:-/tmp}/brevikon-tls-peers.XXXXXX")
peers=()
# shellcheck disable=SC2317 # called by the trap
cleanup() {
    [ ${#peers[@]} -eq 0 ] || kill "${peers[@]}" 2>/dev/null || true
    rm -rf "$dir"
}
trap cleanup EXIT

# start_peer <name> [--stls]: the peer's "kind=port ..." line, once all its servers listen (-B:
# no byte code of it or of pop3_recorder.py in the source tree).
start_peer() {
    mkdir "$dir/$1"
    /usr/bin/python3 -B "$here/tls_peer.py" ${2:+"$2"} "$dir/$1" >"$dir/$1.ports" &
    peers+=($!)
    for _ in $(seq 100); do
        [ -s "$dir/$1.ports" ] && return 0
        sleep 0.1
    done
    echo "FAIL: tls_peer.py $* did not start" >&2
    exit 1
}
start_peer first
start_peer stls --stls
BREVIKON_TEST_TLS_PEERS=$(cat "$dir/first.ports")
BREVIKON_TEST_STLS_PEERS=$(cat "$dir/stls.ports")
# The program as Wine names it: the host's root is drive Z:.
BREVIKON_TEST_PROGRAM="Z:${program//\//\\}"
export BREVIKON_TEST_TLS_PEERS BREVIKON_TEST_STLS_PEERS BREVIKON_TEST_PROGRAM

"$here/wine-run.sh" "$test_program"

status=0
for log in "$dir"/*/*.log; do
    kind=$(basename "$log" .log)
    if [ "$kind" = trusted ] || [ "$kind" = byte-records ]; then
        continue
    elif grep -q USER "$log"; then
        echo "FAIL: the $kind server of $(basename "$(dirname "$log")") got USER" >&2
        status=1
    fi
done
# The log-ins that did go through show that the logs would tell.
grep -q USER "$dir"/first/trusted.log "$dir"/stls/trusted.log ||
    { echo "FAIL: no trusted server got USER: the logs show nothing" >&2; status=1; }
# A session the client refused after the handshake (the trusted server under a name it does not
# carry) sent no command and may end without one: the client owes an untrusted server nothing.
cut_after_commands() {
    awk 'FNR == 1 { commands = 0 }
         /^-- / { if ($0 == "-- cut" && commands) found = 1; commands = 0; next }
         { commands = 1 } END { exit !found }' "$@"
}
if cut_after_commands "$dir"/*/trusted.log || cut_after_commands "$dir"/*/byte-records.log ||
    ! grep -q -- '^-- close notice' "$dir/first/trusted.log"; then
    echo "FAIL: a session did not end with the client's close notice" >&2
    status=1
fi
if ! grep -qx localhost "$dir/first/trusted.sni" || ! grep -qx -- - "$dir/first/trusted.sni"; then
    echo "FAIL: the server names indicated were not those of the log-ins" >&2
    status=1
fi
if grep -qx 127.0.0.1 "$dir"/*/*.sni; then
    echo "FAIL: an address went out as a server name" >&2
    status=1
fi
exit "$status"
