#!/usr/bin/env bash
# Makes the test run's own certificates, in a directory that must be new or empty:
#   make-test-pki.sh <dir>
#
#   ca.pem, ca-key.pem      the test root "Brevikon Test CA"
#   server.pem              a leaf of the test root, valid now, for the good names
#   server-key.pem          the key of every leaf below
#   server-chain.pem        server.pem, then ca.pem
#   expired.pem             the good names, from the test root, expired yesterday
#   wrong-name.pem          from the test root, valid, for other.veldra.example only
#   self-signed.pem         the good names, signed with its own key
#   unknown-root.pem        a leaf for the good names, then its intermediate, which comes from a
#   unknown-root-ca.pem     root that no bundle holds
#   bundle.crt              the system's bundle of trusted roots with ca.pem added
#   hosts                   the names of the tests on 127.0.0.1
#
# The good names: DNS pop3.veldra.example, DNS localhost and IP 127.0.0.1. The keys are ECDSA
# P-256, which certtool (gnutls-bin) makes in a few milliseconds each.
set -euo pipefail

readonly system_bundle=/etc/ssl/certs/ca-certificates.crt
readonly good_names='dns_name = pop3.veldra.example
dns_name = localhost
ip_address = 127.0.0.1'

die() {
    printf 'make-test-pki: %s\n' "$*" >&2
    exit 1
}

[ $# -eq 1 ] || { echo "usage: make-test-pki.sh <dir>" >&2; exit 2; }
dir=$1
command -v certtool >/dev/null || die "certtool is not installed (Debian: gnutls-bin)"
[ -f "$system_bundle" ] || die "$system_bundle is missing (Debian: ca-certificates)"
mkdir -p -- "$dir" || die "cannot create the directory '$dir'"
[ -z "$(ls -A -- "$dir")" ] || die "$dir is not empty"
cd -- "$dir"

stamp() { date -u -d "$1" '+%Y-%m-%d %H:%M:%S'; }
since=$(stamp '-1 day') until=$(stamp '+30 days')

key() { certtool --generate-privkey --key-type=ecdsa --curve=secp256r1 --no-text --outfile "$1" 2>/dev/null; }

# cert <out> <key> <signer cert|-> <signer key|-> <template lines>: a certificate valid from
# yesterday for 30 days unless the template names other dates; "-" signs it with its own key.
cert() {
    local out=$1 key=$2 signer=$3 signer_key=$4 template=$5
    printf '%s\n' "$template" >"$out.cfg"
    grep -q '^activation_date' "$out.cfg" || printf 'activation_date = "%s"\n' "$since" >>"$out.cfg"
    grep -q '^expiration_date' "$out.cfg" || printf 'expiration_date = "%s"\n' "$until" >>"$out.cfg"
    if [ "$signer" = - ]; then
        certtool --generate-self-signed --load-privkey "$key" --template "$out.cfg" \
            --no-text --outfile "$out" 2>/dev/null
    else
        certtool --generate-certificate --load-privkey "$key" --load-ca-certificate "$signer" \
            --load-ca-privkey "$signer_key" --template "$out.cfg" --no-text --outfile "$out" 2>/dev/null
    fi || die "certtool could not make $out"
    rm -f "$out.cfg"
}

ca_template() { printf 'cn = "%s"\nca\ncert_signing_key\ncrl_signing_key\n' "$1"; }
leaf_template() { printf 'cn = "%s"\ntls_www_server\nsigning_key\n%s\n' "$1" "$2"; }

key ca-key.pem
key server-key.pem
key unknown-root-ca-key.pem
key intermediate-key.pem

cert ca.pem ca-key.pem - - "$(ca_template "Brevikon Test CA")"
cert server.pem server-key.pem ca.pem ca-key.pem "$(leaf_template pop3.veldra.example "$good_names")"
cert expired.pem server-key.pem ca.pem ca-key.pem "$(leaf_template pop3.veldra.example "$good_names"
    printf '\nactivation_date = "%s"\nexpiration_date = "%s"' "$(stamp '-30 days')" "$(stamp '-1 day')")"
cert wrong-name.pem server-key.pem ca.pem ca-key.pem \
    "$(leaf_template other.veldra.example 'dns_name = other.veldra.example')"
cert self-signed.pem server-key.pem - - "$(leaf_template pop3.veldra.example "$good_names")"
cert unknown-root-ca.pem unknown-root-ca-key.pem - - "$(ca_template "Brevikon Unknown Root")"
cert intermediate.pem intermediate-key.pem unknown-root-ca.pem unknown-root-ca-key.pem \
    "$(ca_template "Brevikon Unknown Intermediate")"
cert unknown-leaf.pem server-key.pem intermediate.pem intermediate-key.pem \
    "$(leaf_template pop3.veldra.example "$good_names")"
cat unknown-leaf.pem intermediate.pem >unknown-root.pem
cat server.pem ca.pem >server-chain.pem
rm -f unknown-leaf.pem intermediate.pem intermediate-key.pem unknown-root-ca-key.pem

cat "$system_bundle" ca.pem >bundle.crt
echo "127.0.0.1 localhost pop3.veldra.example other.veldra.example" >hosts
# Dovecot's own users read the certificates and the key; nothing here is a secret.
chmod 644 ./*
