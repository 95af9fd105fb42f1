#!/usr/bin/env bash
# Checks the installed manual page: compressed intact, formatted without warnings, a NAME line that
# the whatis database can read, the sections a reader looks for (the options, the exit statuses,
# the environment, the files, what the log-in exposes, the batch log-in), no page of GTK 2 named,
# and the version, server host, app id and TLS mode of this build filled in.
# Usage: check-manpage.sh <page.1.gz> <version> <server host> <app id> [TLS mode]
set -euo pipefail
page=$1 version=$2 host=$3 app_id=$4 tls=${5:-none}
status=0
fail() {
    echo "FAIL: $*" >&2
    status=1
}
export LC_ALL=C.UTF-8 MANWIDTH=80

gzip -t "$page" || fail "$page is no intact gzip file"
warnings=$(zcat "$page" | groff -man -ww -z 2>&1)
[ -z "$warnings" ] || fail "groff warns: $warnings"
lexgrog "$page" | grep -q ': "brevikon - .' || fail "the NAME line gives whatis no entry"

text=$(man -l "$page" 2>&1)
# Justified lines stretch the spaces between words, and a phrase may run over a line end.
words=$(tr '\n' ' ' <<<"$text" | tr -s ' ')
# What the page says of the way the log-in travels, as this build does it.
case $tls in
none) transport=("port 110" unencrypted) ;;
pop3s) transport=("port 995 over TLS (POP3S)" ca-certificates.crt "falls back to the clear") ;;
stls) transport=("switches to TLS with STLS" ca-certificates.crt "falls back to the clear") ;;
*) fail "unknown TLS mode '$tls'" && transport=() ;;
esac
for section in NAME SYNOPSIS DESCRIPTION OPTIONS "BATCH LOG-IN" "EXIT STATUS" ENVIRONMENT FILES SECURITY \
    "SEE ALSO"; do
    grep -qx "$section" <<<"$text" || fail "no section $section"
done
for word in "Brevikon $version" "$host" BREVIKON_SERVER XDG_CONFIG_HOME XDG_DATA_HOME USERPROFILE \
    pop3mail.ini .local/share/brevikon/settings.key --help --version --display= EX_USAGE \
    "$app_id" "${transport[@]}" --batch "brevikon --batch && msmtp" \
    "systemctl --user enable --now brevikon-login.timer" EX_CONFIG; do
    grep -qF -- "$word" <<<"$words" || fail "the page does not say \"$word\""
done
# Each exit status as a tagged paragraph of its own under EXIT STATUS.
statuses=$(sed -n '/^EXIT STATUS$/,/^[A-Z]/p' <<<"$text" | grep -oE '^ +[0-9]+ ' | tr -d ' ' |
    tr '\n' ' ')
[ "$statuses" = "0 1 64 74 0 69 74 76 77 78 " ] ||
    fail "EXIT STATUS lists \"$statuses\", not 0, 1, 64 and 74, then --batch's 0, 69, 74, 76, 77 and 78"
# GTK 3 has no manual page of its options; gtk-options(7) is GTK 2's.
if grep -n 'gtk-options' <<<"$text"; then
    fail "the page points to gtk-options(7), which describes GTK 2"
fi
if zcat "$page" | grep -n '@'; then
    fail "a placeholder is left unfilled"
fi

exit $status
