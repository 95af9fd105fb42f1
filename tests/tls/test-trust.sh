#!/usr/bin/env bash
# The test trust, checked with gnutls-cli, which reads only the system's trust (no --x509cafile):
# inside it the Dovecot sandbox's certificate is trusted for pop3.veldra.example and 127.0.0.1,
# over POP3S and after STLS, and the expired, wrong-name, self-signed and unknown-root ones are
# refused, each for its reason. Around it: a wrapper inside the trust runs the command as it is,
# a user who is not root gets the trust too (or one line saying why not), the set-up takes well
# under a second, and the real bundle and /etc/hosts are byte for byte what they were.
# Usage: test-trust.sh <with-test-trust.sh> <pop3-sandbox.sh>
set -euo pipefail
wrapper=$1 sandbox=$2
readonly bundle=/etc/ssl/certs/ca-certificates.crt hosts=/etc/hosts
status=0

fail() {
    echo "FAIL: $*" >&2
    status=1
}

for tool in gnutls-cli gnutls-serv certtool; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (gnutls-bin)" >&2; exit 1; }
done

# --- inside the trust -------------------------------------------------------------------------

# verdict <host> <port> [gnutls-cli options...]: gnutls-cli's status line for the server there.
verdict() {
    local host=$1 port=$2 out
    shift 2
    out=$(timeout 10 gnutls-cli "$@" --port "$port" "$host" </dev/null 2>&1) || true
    grep -m 1 -- '- Status: ' <<<"$out" || echo "no status: ${out//$'\n'/ | }"
}

expect_trusted() { # <what> <host> <port> [options...]
    local what=$1 line
    shift
    line=$(verdict "$@")
    [[ $line == *"The certificate is trusted."* ]] || fail "$what: $line"
}

answers() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# A gnutls-serv for one certificate of the PKI on a free port, in $port (0 when none started).
serve() {
    local cert=$1 attempt
    for ((attempt = 0; attempt < 10; attempt++)); do
        port=$((20000 + (RANDOM * 32768 + RANDOM) % 12000))
        ! answers "$port" || continue
        gnutls-serv --port "$port" --x509certfile "$BREVIKON_TEST_PKI/$cert" \
            --x509keyfile "$BREVIKON_TEST_PKI/server-key.pem" >/dev/null 2>&1 &
        servers+=($!)
        for _ in $(seq 200); do
            answers "$port" && return
            kill -0 "${servers[-1]}" 2>/dev/null || break
            sleep 0.01
        done
    done
    port=0
}

servers=() dir=''
# shellcheck disable=SC2317 # run by the trap
end_inside() {
    local sandbox_dir
    [ ${#servers[@]} -eq 0 ] || kill "${servers[@]}" 2>/dev/null || true
    for sandbox_dir in "$dir"/*/; do "$sandbox" stop "$sandbox_dir" || true; done
    rm -rf -- "$dir"
}

inside() {
    local mode port cert reason line
    local -a options
    dir=$(mktemp -d "${TMPDIR:-/tmp}/brevikon-trust-test.XXXXXX")
    chmod 755 "$dir"
    trap end_inside EXIT

    for mode in pop3s stls; do
        options=(--tls-cert "$BREVIKON_TEST_PKI/server-chain.pem")
        options+=(--tls-key "$BREVIKON_TEST_PKI/server-key.pem")
        [ "$mode" = stls ] || options+=(--pop3s)
        mkdir -m 755 "$dir/$mode"
        port=$(printf 'a@veldra.example:Sommer-2024\n' |
            "$sandbox" start "$dir/$mode" --users-stdin --owner $$ "${options[@]}") ||
            { fail "no $mode Dovecot"; continue; }
        if [ "$mode" = pop3s ]; then
            expect_trusted "POP3S for the name" pop3.veldra.example "$port"
            expect_trusted "POP3S for the address" 127.0.0.1 "$port"
        else
            expect_trusted "STLS" pop3.veldra.example "$port" --starttls-proto=pop3
        fi
    done

    for cert in expired.pem wrong-name.pem self-signed.pem unknown-root.pem; do
        case $cert in
        expired.pem) reason="The certificate chain uses expired certificate." ;;
        wrong-name.pem) reason="The name in the certificate does not match the expected." ;;
        *) reason="The certificate issuer is unknown." ;;
        esac
        serve "$cert"
        [ "$port" != 0 ] || { fail "$cert: gnutls-serv did not start"; continue; }
        line=$(verdict pop3.veldra.example "$port")
        [[ $line == *"is NOT trusted"*"$reason"* ]] || fail "$cert: expected '$reason', got: $line"
    done
}

if [ "${1:-}" = --inside ]; then
    wrapper=$2 sandbox=$3
    inside
    exit "$status"
fi

# --- around it --------------------------------------------------------------------------------

one_line_refusal() { # <what> <output>: the wrapper's one line that it cannot make the trust
    if [ "$(wc -l <<<"$2")" -ne 1 ] || [[ $2 != "with-test-trust: cannot "* ]]; then
        fail "$1: '$2'"
    fi
}

before=$(sha256sum "$bundle" "$hosts")
mounts() { grep -F -e " $bundle " -e " $hosts " /proc/self/mountinfo || true; }
mounts_before=$(mounts)

start=$(date +%s%N)
"$wrapper" true || fail "the wrapper fails around true"
cost=$((($(date +%s%N) - start) / 1000000))
echo "the wrapper around true: $cost ms"
[ "$cost" -lt 1000 ] || fail "the wrapper took $cost ms, not well under a second"

"$wrapper" -- "$0" --inside "$wrapper" "$sandbox" || fail "inside the trust (above)"

# A wrapper inside the trust runs its command in the same namespace with the same PKI.
# shellcheck disable=SC2016 # expanded by the inner shells
nested=$("$wrapper" sh -c 'echo "$BREVIKON_TEST_PKI $(readlink /proc/self/ns/mnt)"
    "$0" sh -c "echo \"\$BREVIKON_TEST_PKI \$(readlink /proc/self/ns/mnt)\""' "$wrapper")
[ "$(sed -n 1p <<<"$nested")" = "$(sed -n 2p <<<"$nested")" ] ||
    fail "a nested wrapper made a trust of its own: $nested"
[ ! -e "${nested%% *}" ] || fail "the PKI directory ${nested%% *} is left behind"

# Without root: the trust inside a user namespace, as that user; where there are no user
# namespaces, one line that says so. The scripts run from a copy that the user can reach.
if [ "$(id -u)" -eq 0 ]; then
    copy=$(mktemp -d "${TMPDIR:-/tmp}/brevikon-trust-copy.XXXXXX")
    cp "$(dirname "$wrapper")"/{with-test-trust.sh,make-test-pki.sh} "$copy"
    chmod -R a+rX "$copy"
    nobody=(setpriv --reuid=65534 --regid=65534 --clear-groups env -C /)
    # shellcheck disable=SC2016 # expanded by the inner shell
    out=$("${nobody[@]}" "$copy/with-test-trust.sh" sh -c \
        'id -u; cat /etc/hosts; cmp "$BREVIKON_TEST_PKI/bundle.crt" /etc/ssl/certs/ca-certificates.crt &&
         echo same bundle' 2>&1) || true
    if "${nobody[@]}" unshare --map-root-user --mount true 2>/dev/null; then
        if [ "$(sed -n 1p <<<"$out")" != 65534 ] || ! grep -q ' pop3.veldra.example' <<<"$out" ||
            ! grep -qx 'same bundle' <<<"$out"; then
            fail "as nobody: $out"
        fi
    else
        one_line_refusal "as nobody without user namespaces" "$out"
    fi
    rm -rf "$copy"
fi

# No namespace at all (unshare refuses everything): one line, exit status 1, nothing run.
fake=$(mktemp -d "${TMPDIR:-/tmp}/brevikon-trust-fake.XXXXXX")
printf '#!/bin/sh\nexit 1\n' >"$fake/unshare" && chmod 755 "$fake/unshare"
err=$(PATH="$fake:$PATH" "$wrapper" echo ran 2>&1) && fail "ran without a namespace: $err"
one_line_refusal "without a namespace" "$err"
rm -rf "$fake"

[ "$(sha256sum "$bundle" "$hosts")" = "$before" ] || fail "the real $bundle or $hosts changed"
[ "$(mounts)" = "$mounts_before" ] || fail "a mount of the trust is left outside"
[ "$status" -ne 0 ] || echo "the test trust holds"
exit "$status"
