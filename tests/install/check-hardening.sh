#!/usr/bin/env bash
# Checks that the program carries the distribution's hardening: a position-independent executable,
# full RELRO (a read-only relocation segment and immediate binding), the stack protector, and,
# with "fortified" (a build type that optimises), glibc's checked functions (_FORTIFY_SOURCE);
# "unfortified" does not look for them.
# Usage: check-hardening.sh <program> fortified|unfortified
set -euo pipefail
program=$1 fortify=$2
status=0
fail() {
    echo "FAIL: $*" >&2
    status=1
}
export LC_ALL=C

readelf -h "$program" | grep -qE '^ *Type: +DYN ' || fail "$program is no position-independent executable"
readelf -lW "$program" | grep -qE '^ *GNU_RELRO ' || fail "$program has no RELRO segment"
dynamic=$(readelf -dW "$program")
grep -qE '\(FLAGS\) +.*\bBIND_NOW\b' <<<"$dynamic" || fail "$program has no BIND_NOW flag"
grep -qE '\(FLAGS_1\) +Flags:.*\bNOW\b' <<<"$dynamic" || fail "$program has no NOW in FLAGS_1"

imports=$(nm -D --undefined-only "$program" | awk '{ print $NF }' | sed 's/@.*//')
grep -qx '__stack_chk_fail' <<<"$imports" || fail "$program does not use the stack protector"
checked=$(grep -E '^__[a-z_0-9]+_chk$' <<<"$imports" | grep -vx '__stack_chk_fail' || true)
case $fortify in
fortified) [ -n "$checked" ] || fail "$program uses none of glibc's checked functions" ;;
unfortified) ;;
*) fail "usage: $0 <program> fortified|unfortified" ;;
esac
echo "checked functions:" "${checked//$'\n'/ }"

exit $status
