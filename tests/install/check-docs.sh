#!/usr/bin/env bash
# Checks the package's documentation in the installed tree: a machine-readable copyright file, and
# a Debian changelog compressed without name or time stamp whose entry is this version's, with a
# trailer date that names the right weekday. Usage: check-docs.sh <usr/share/doc/brevikon> <version>
set -euo pipefail
doc=$1 version=$2
status=0
fail() {
    echo "FAIL: $*" >&2
    status=1
}

copyright=$doc/copyright
[ "$(head -n 1 "$copyright")" = \
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
    fail "$copyright does not start with the machine-readable format line"
for field in 'Files: \*' 'Copyright: .*Brevikon developers' 'License: [^ ]+'; do
    grep -qE "^$field\$" "$copyright" || fail "$copyright has no line \"$field\""
done

changelog=$doc/changelog.gz
gzip -t "$changelog" || fail "$changelog is no intact gzip file"
# The header: flags (byte 3) without a file name, and a modification time (bytes 4 to 7) of 0.
read -r flags mtime < <(od -An -t u1 -j 3 -N 5 "$changelog" |
    awk '{ print $1, $2 + $3 + $4 + $5 }')
[ $((flags & 8)) -eq 0 ] || fail "$changelog records a file name"
[ "$mtime" -eq 0 ] || fail "$changelog records a time stamp"

text=$(zcat "$changelog")
parse() { dpkg-parsechangelog -l - "$@" <<<"$text"; }
warnings=$(parse -S Version 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "dpkg-parsechangelog warns: $warnings"
[ "$(parse -S Source)" = brevikon ] || fail "the entry is not for brevikon"
[ "$(parse -S Version)" = "$version" ] || fail "the entry is for $(parse -S Version), not $version"
[ "$(parse -S Maintainer)" = "Brevikon developers <dev@brevikon.invalid>" ] ||
    fail "the entry is signed by \"$(parse -S Maintainer)\""
# dpkg reads the date without its weekday; the date written back from it must be the same.
date=$(parse -S Date)
[ "$date" = "$(LC_ALL=C date -u -R -d "@$(parse -S Timestamp)")" ] ||
    fail "the trailer date \"$date\" is no real day"

exit $status
