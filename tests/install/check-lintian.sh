#!/usr/bin/env bash
# Runs lintian, with its informational tags, on the package that build-deb.sh left in <out dir>,
# and fails on any error or warning and on any tag saying the program lacks the distribution's
# hardening. The informational tags and the rest are shown, not judged. Without lintian the test
# is skipped (exit 77).
# A build that does not fortify (no optimisation, or the sanitizers) may lack the checked
# functions, and only those.
# Usage: check-lintian.sh <out dir> [fortified|unfortified]
set -euo pipefail
out=$1 fortify=${2:-fortified}

if ! command -v lintian >/dev/null; then
    echo "SKIP: lintian is not installed (scripts/deps.sh test installs it)"
    exit 77
fi
debs=("$out"/*.deb)
[ -f "${debs[0]}" ] || { echo "FAIL: no package in $out" >&2; exit 1; }

# --fail-on none: the exit status says only whether lintian could check the package. As root
# lintian says that it should not run as root; that line is no finding.
report=$(lintian --display-info --fail-on none "${debs[0]}" 2>&1) || {
    echo "$report"
    echo "FAIL: lintian could not check ${debs[0]}" >&2
    exit 1
}
echo "${report:-(lintian reports nothing)}"
status=0
if grep -E '^[EW]: ' <<<"$report" >/dev/null; then
    echo "FAIL: lintian reports errors or warnings" >&2
    status=1
fi
missing=$(grep -E '^[A-Z]: [^ ]+: hardening-no-' <<<"$report" || true)
[ "$fortify" = fortified ] || missing=$(grep -v 'hardening-no-fortify-functions' <<<"$missing" || true)
if [ -n "$missing" ]; then
    echo "FAIL: lintian finds the program without the distribution's hardening" >&2
    status=1
fi
exit $status
