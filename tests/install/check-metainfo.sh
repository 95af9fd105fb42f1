#!/usr/bin/env bash
# The metainfo as AppStream's validator reads it, with every note it has (--pedantic): no error,
# no warning and no info, under Debian 12's appstreamcli (0.16) as under Debian 13's (1.0).
# Pedantic notes are shown, not judged. Two infos are taken: a validator older than AppStream
# 0.16.3 knows no <developer> element and calls it an unknown tag; and an id under the domain
# reserved for examples (example.*, the default build's placeholder) names no TLD the validator
# knows. An id under any other unknown TLD is still a finding.
# Usage: check-metainfo.sh validate <metainfo file> | validate-tree <installed prefix>
set -euo pipefail
mode=$1 path=$2

status=0
report=$(appstreamcli "$mode" --no-net --pedantic "$path" 2>&1) || status=$?
echo "$report"
if [ "$status" -ne 0 ]; then
    echo "FAIL: appstreamcli $mode finds fault with $path (exit $status)" >&2
    exit 1
fi
# validate-tree exits 0 on a tree without any metainfo.
if grep -q 'dir-no-metadata-found' <<<"$report"; then
    echo "FAIL: no metainfo in $path" >&2
    exit 1
fi
findings=$(grep -E '^ *[EWI]: ' <<<"$report" |
    grep -vE '^ *I: [^ ]+ unknown-tag developer$' |
    grep -vE '^ *I: (example\.[^ :]+):[0-9]+: cid-maybe-not-rdns \1$' || true)
if [ -n "$findings" ]; then
    echo "FAIL: appstreamcli notes what the metainfo should mend:" >&2
    echo "$findings" >&2
    exit 1
fi
