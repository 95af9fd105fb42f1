#!/usr/bin/env bash
# brevikon.exe's command line under Wine, without a display: /?, -h and --help print the usage of
# the Windows program (its settings in the profile, no toolkit options, no key file, no manual
# page), --version its version, copyright and licence, and an argument it does not take is refused with one line and
# status 64, as on Linux.
# Usage: command-line-test.sh <brevikon.exe> <version>   (WINEPREFIX set by the test)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exe=$1 version=$2
status=0
fail() {
    echo "FAIL: $*" >&2
    status=1
}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/brevikon-wincli.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
out=$scratch/out err=$scratch/err

# Runs the program to its end with its output redirected (as a script's would be); the lines as
# the program wrote them, without the CR of each line's end.
run() {
    rc=0
    env -u DISPLAY -u WAYLAND_DISPLAY "$here/wine-run.sh" "$exe" "$@" >"$out.crlf" \
        2>"$err.crlf" </dev/null || rc=$?
    tr -d '\r' <"$out.crlf" >"$out"
    tr -d '\r' <"$err.crlf" >"$err"
}

# --version: the name and version, the copyright holder, the licence and the TLS mode, as on
# Linux.
run --version
mapfile -t lines <"$out"
if [ "$rc" -ne 0 ] || [ "${#lines[@]}" -ne 4 ] || [ "${lines[0]}" != "Brevikon $version" ] ||
    [[ ${lines[1]} != "Copyright (C) "?* ]] || [[ ${lines[2]} != "License "?* ]] ||
    [[ ${lines[3]} != "TLS: "?* ]] ||
    [ -s "$err" ]; then
    fail "--version: status $rc, prints $(cat "$out") $(cat "$err")"
fi

run "/?"
cp "$out" "$scratch/help"
[ "$rc" -eq 0 ] || fail "/?: status $rc"
[ "$(head -n1 "$scratch/help")" = "Usage: brevikon" ] ||
    fail "/?: the first line is $(head -n1 "$scratch/help")"
set -f # "/?" is no pattern
for args in "--help" "-h" "--frob /?"; do
    # shellcheck disable=SC2086 # the words of $args are the arguments
    run $args
    [ "$rc" -eq 0 ] || fail "$args: status $rc"
    cmp -s "$out" "$scratch/help" || fail "$args: not the same text as /?"
    [ ! -s "$err" ] || fail "$args writes to standard error: $(cat "$err")"
done
set +f
for word in '/?, -h, --help' --version --batch BREVIKON_SERVER host:port USERPROFILE windir \
    '%USERPROFILE%\pop3mail.ini' "Exit status of --batch:" "port 110"; do
    grep -qF -- "$word" "$scratch/help" || fail "the usage does not say \"$word\""
done
# What only the Linux program has.
for word in GTK --display XDG_ settings.key .config 'brevikon(1)' keyring; do
    ! grep -qF -- "$word" "$scratch/help" || fail "the usage says \"$word\""
done
if awk 'length > 80' "$scratch/help" | grep -q .; then fail "the usage has lines over 80 columns"; fi

# Refused: one line, status 64, nothing on standard output. The toolkit takes no options here.
refused() {
    local expected="brevikon: $1; see 'brevikon --help'"
    shift
    run "$@"
    [ "$rc" -eq 64 ] || fail "$*: status $rc, not 64"
    [ ! -s "$out" ] || fail "$*: prints $(cat "$out")"
    printf '%s\n' "$expected" | cmp -s - "$err" || fail "$*: says $(cat "$err")"
}
refused "unknown option '--frob'" --frob
refused "unknown option '--display=:0'" --display=:0
refused "unexpected argument '/x'" /x
refused "unexpected argument '/?'" -- "/?"
refused "unknown option '--frob'" --batch --frob

exit $status
