#!/usr/bin/env bash
# Runs a command that trusts the test run's own root, as every program reads the trust: in a
# private mount namespace where the system's bundle of trusted roots is a copy with the test root
# added and /etc/hosts puts the tests' names on 127.0.0.1.
#   with-test-trust.sh [--] <command> [arguments...]
#
# The certificates are new for each run (make-test-pki.sh, in a fresh directory that is removed
# afterwards); BREVIKON_TEST_PKI names their directory for the tests. Both files are mounted
# read-only over the real ones inside the namespace only: outside it nothing changes. As root the
# namespace is a plain mount namespace; a user who is not root gets one inside a user namespace of
# their own, in which the command runs as that user again. A command that is already inside such
# a namespace runs as it is. The exit status is the command's.
set -euo pipefail

readonly bundle=/etc/ssl/certs/ca-certificates.crt hosts=/etc/hosts
here=$(cd "$(dirname "$0")" && pwd)

die() {
    printf 'with-test-trust: %s\n' "$*" >&2
    exit 1
}

# Inside the namespace (run as "with-test-trust.sh --inside <pki> <uid> <gid> <command>..."):
# mounts the test's files, then runs the command, as <uid>:<gid> again when they are given.
if [ "${1:-}" = --inside ]; then
    pki=$2 uid=$3 gid=$4
    shift 4
    mounted=()
    for pair in "bundle.crt $bundle" "hosts $hosts"; do
        mount -o bind,ro -- "$pki/${pair%% *}" "${pair#* }" ||
            die "cannot mount the test's ${pair%% *} over ${pair#* }"
        mounted+=("${pair#* }")
        # In a chroot the namespace's mounts could not be made private as a whole (the root is no
        # mount point there): a mount that is shared would show outside too, so it is taken back.
        if awk -v at="${pair#* }" '$5 == at && / shared:/ { found = 1 } END { exit !found }' \
            /proc/self/mountinfo; then
            umount -- "${mounted[@]}"
            die "the test's files would show outside the namespace: ${pair#* } lies on a shared" \
                "mount that this chroot cannot make private"
        fi
    done
    export BREVIKON_TEST_PKI=$pki
    [ -z "$uid" ] || exec unshare --user --map-user="$uid" --map-group="$gid" -- "$@"
    exec "$@"
fi

[ "${1:-}" != -- ] || shift
[ $# -gt 0 ] || { echo "usage: with-test-trust.sh [--] <command> [arguments...]" >&2; exit 2; }

# Already inside: the files are the ones of BREVIKON_TEST_PKI.
if [ -n "${BREVIKON_TEST_PKI:-}" ] && cmp -s -- "$BREVIKON_TEST_PKI/bundle.crt" "$bundle" &&
    cmp -s -- "$BREVIKON_TEST_PKI/hosts" "$hosts"; then
    exec "$@"
fi

for file in "$bundle" "$hosts"; do
    [ -f "$file" ] || die "$file is missing: there is nothing to put the test's copy over"
done
command -v unshare >/dev/null || die "unshare is not installed (Debian: util-linux)"
# A mount namespace of our own needs root with CAP_SYS_ADMIN, or a user namespace of our own.
as_root="not root"
if [ "$(id -u)" -eq 0 ] && as_root=$(unshare --mount --propagation private true 2>&1); then
    enter=(unshare --mount --propagation private) uid='' gid=''
elif [ "$(id -u)" -eq 0 ] && [[ $as_root == *"cannot change root filesystem propagation"* ]] &&
    unshare --mount --propagation unchanged true 2>/dev/null; then
    # A chroot: its root is no mount point, so the namespace keeps the propagation it inherits;
    # the mounts inside check that none of theirs is shared.
    enter=(unshare --mount --propagation unchanged) uid='' gid=''
elif as_user=$(unshare --map-root-user --mount true 2>&1); then
    enter=(unshare --map-root-user --mount --propagation private) uid=$(id -u) gid=$(id -g)
else
    die "cannot make a private mount namespace (${as_root//$'\n'/ }; in a user namespace:" \
        "${as_user//$'\n'/ })"
fi

pki=$(mktemp -d "${TMPDIR:-/tmp}/brevikon-pki.XXXXXX")
trap 'rm -rf -- "$pki"' EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
chmod 755 "$pki" # Dovecot's own users read the certificates
"$here/make-test-pki.sh" "$pki"
status=0
"${enter[@]}" -- "$here/with-test-trust.sh" --inside "$pki" "$uid" "$gid" "$@" || status=$?
exit "$status"
