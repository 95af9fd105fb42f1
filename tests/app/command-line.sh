#!/usr/bin/env bash
# The built program's command line, run inside desktop-session.sh: --help and --version (with the
# copyright and the licence) without any display; arguments it does not take refused with one
# line and status 64 before any window; GTK's own options still taken, and the dialog's WM_CLASS
# naming the desktop entry, which is named for the build's app id.
# Usage: command-line.sh <brevikon> <version> <desktop entry> <app id> <copyright file> [TLS mode]
set -euo pipefail
program=$1 version=$2 entry=$3 app_id=$4 copyright=$5 tls=${6:-none}
status=0
fail() {
    echo "FAIL: $*" >&2
    status=1
}
[ -n "${DISPLAY:-}" ] || { echo "runs inside desktop-session.sh, which gives a display" >&2; exit 1; }
display=$DISPLAY

scratch=$(mktemp -d "${TMPDIR:-/tmp}/brevikon-cli.XXXXXX")
pid=
# shellcheck disable=SC2317 # called by the trap
cleanup() {
    if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
    rm -rf "$scratch"
}
trap cleanup EXIT
# No log-in can happen: nothing listens on port 1. The settings go to the scratch directory.
export BREVIKON_SERVER=127.0.0.1:1 XDG_CONFIG_HOME=$scratch/config XDG_DATA_HOME=$scratch/data
out=$scratch/out err=$scratch/err

# Runs the program to its end; a dialog that opened would hold it until the timeout (status 124).
run() {
    rc=0
    timeout 10 "$@" >"$out" 2>"$err" </dev/null || rc=$?
}
shown() { printf '%q ' "$@"; }
no_display=(env -u DISPLAY -u WAYLAND_DISPLAY)

# --version and --help need no display and open nothing.
run "${no_display[@]}" "$program" --version
[ "$rc" -eq 0 ] || fail "--version: status $rc"
# As GNU programs do: the name and version, then who holds the copyright and under which licence,
# as the package's copyright file states them; last, how the log-in travels (the build's TLS).
case $tls in
none) tls_words=none port=110 help_words="not encrypted" ;;
pop3s) tls_words=POP3S port=995 help_words=POP3S ;;
stls) tls_words=STLS port=110 help_words=STLS ;;
*) fail "unknown TLS mode '$tls'" ;;
esac
holder=$(sed -n 's/^Copyright: //p' "$copyright" | head -n1)
licence=$(sed -n 's/^License: \(LicenseRef-\)\{0,1\}//p' "$copyright" | head -n1)
mapfile -t lines <"$out"
if [ "${#lines[@]}" -ne 4 ] || [ "${lines[0]}" != "Brevikon $version" ] ||
    [ "${lines[1]}" != "Copyright (C) $holder" ] || [[ ${lines[2]} != "License $licence"* ]] ||
    [[ ${lines[3]} != "TLS: $tls_words "* ]]; then
    fail "--version prints: $(cat "$out")"
fi
[ ! -s "$err" ] || fail "--version writes to standard error: $(cat "$err")"
run "${no_display[@]}" "$program" --help
cp "$out" "$scratch/help"
for args in "--help" "-h" "--frob --help" "--display=:0 -h"; do
    # shellcheck disable=SC2086 # the words of $args are the arguments
    run "${no_display[@]}" "$program" $args
    [ "$rc" -eq 0 ] || fail "$args: status $rc"
    [ "$(head -n1 "$out")" = "Usage: brevikon [GTK-OPTION...]" ] ||
        fail "$args: the first line is $(head -n1 "$out")"
    cmp -s "$out" "$scratch/help" || fail "$args: not the same text as --help"
    [ ! -s "$err" ] || fail "$args writes to standard error: $(cat "$err")"
done
# Output that cannot be written: a line that says so and status 74, as GNU tools do.
for option in --version --help; do
    rc=0
    "${no_display[@]}" "$program" "$option" >/dev/full 2>"$err" </dev/null || rc=$?
    if [ "$rc" -ne 74 ] || [ "$(cat "$err")" != "brevikon: write error: No space left on device" ]
    then
        fail "$option into /dev/full: status $rc, $(cat "$err")"
    fi
done
for word in --version --display BREVIKON_SERVER host:port XDG_CONFIG_HOME XDG_DATA_HOME \
    \~/.config/brevikon/pop3mail.ini \~/.local/share/brevikon/settings.key "port $port" \
    "$help_words"; do
    grep -qF -- "$word" "$scratch/help" || fail "--help does not say \"$word\""
done
if awk 'length > 80' "$scratch/help" | grep -q .; then fail "--help has lines over 80 columns"; fi
# Without a display GTK cannot take its own options: the program sets them aside itself. What
# nobody takes is refused as with a display; GTK's own options end at the missing display.
run "${no_display[@]}" "$program" --frob
if [ "$rc" -ne 64 ] || [ "$(cat "$err")" != "brevikon: unknown option '--frob'; see 'brevikon --help'" ]
then
    fail "--frob without a display: status $rc, $(cat "$err")"
fi
for args in "--g-fatal-warnings" "--name x --class=y" "--gtk-module=m --"; do
    # shellcheck disable=SC2086 # the words of each case are separate arguments
    run "${no_display[@]}" "$program" $args
    if [ "$rc" -ne 1 ] || [ "$(wc -l <"$err")" -ne 1 ] ||
        ! grep -q "^brevikon: no graphical display" "$err"; then
        fail "$args without a display: status $rc, $(cat "$err")"
    fi
done
# What nobody takes is refused before any display is opened: without one, and with one that
# cannot be opened. GTK's debugging options exist only in its debugging builds: refused too.
refused_without_display() {
    local expected="brevikon: $1; see 'brevikon --help'"
    shift
    run "${no_display[@]}" "$program" "$@"
    [ "$rc" -eq 64 ] || fail "$(shown "$@") without a display: status $rc, not 64"
    printf '%s\n' "$expected" | cmp -s - "$err" ||
        fail "$(shown "$@") without a display: says $(cat "$err")"
}
refused_without_display "unexpected argument 'stray'" --name x stray
refused_without_display "unexpected argument 'x'" --display :9999 x
refused_without_display "unknown option '--frob'" --display=:9999 --frob
refused_without_display "unknown option '--gtk-debug=all'" --gtk-debug=all
refused_without_display "unknown option '--gdk-debug='" --gdk-debug=

# What the program does not take: one line naming it, status 64, nothing opened.
refused() {
    local expected="brevikon: $1; see 'brevikon --help'"
    shift
    run "$program" "$@"
    [ "$rc" -eq 64 ] || fail "$(shown "$@"): status $rc, not 64"
    [ ! -s "$out" ] || fail "$(shown "$@"): prints $(cat "$out")"
    printf '%s\n' "$expected" | cmp -s - "$err" || fail "$(shown "$@"): says $(cat "$err")"
}
refused "unknown option '--frob'" --frob
refused "unknown option '-x'" -x
refused "unknown option '--help=yes'" --help=yes
refused "unknown option '--versio'" --versio
refused "unknown option '--help-gtk'" --help-gtk
refused "unexpected argument 'mailbox'" mailbox
refused "unexpected argument ''" ""
refused "unexpected argument '-'" -
refused "unexpected argument '/?'" "/?" # Windows' way to ask for help is none here
refused "unexpected argument '--version'" -- --version
refused "unknown option '--frob'" --display="$display" --name=x --frob
refused "unknown option '--frob'" --frob --g-fatal-warnings --class=X
refused "unexpected argument 'stray'" --display "$display" stray
refused "unknown option '--a\\x0Ab'" $'--a\nb'
refused "unknown option '--\\x1B]0;title\\x07'" $'--\e]0;title\a'
refused "unexpected argument '\\xFF\\xFE'" $'\xff\xfe'
refused "unknown option '--gr$(printf '\xc3\xb6\xc3\x9f')e'" $'--gr\xc3\xb6\xc3\x9fe'
refused "unknown option '--$(printf 'x%.0s' {1..62})...'" "--$(printf 'x%.0s' {1..1000})"
refused "unknown option '--gtk-debug=all'" --gtk-debug=all
# GTK cannot read a value beyond ASCII (it would then take none of its options).
refused "unknown option '--name=gr$(printf '\xc3\xb6')'" --name=$'gr\xc3\xb6'
refused "unknown option '--class'" --class $'\xff' --display="$display"
refused "unknown option '--gdk-debug='" --gdk-debug=
refused "option '--display' needs a value" --display
refused "option '--name' needs a value" --frob --name

# A display that cannot be opened: its name, status 1.
run "$program" --display=:9999
if [ "$rc" -ne 1 ] || [ "$(cat "$err")" != 'brevikon: cannot open the display ":9999".' ]; then
    fail "--display=:9999: status $rc, $(cat "$err")"
fi

# Starts the program, waits for its dialog and reads the dialog's WM_CLASS into `class`.
opens() {
    class=
    "$@" >"$out" 2>"$err" </dev/null &
    pid=$!
    local window=
    for _ in $(seq 200); do
        window=$(xdotool search --pid "$pid" --name '^VELDRA Brevikon$' 2>/dev/null | head -n1) ||
            true
        if [ -n "$window" ] || ! kill -0 "$pid" 2>/dev/null; then break; fi
        sleep 0.05
    done
    if [ -n "$window" ]; then
        class=$(xprop -id "$window" WM_CLASS)
    else
        fail "$(shown "$@"): no dialog; $(cat "$err")"
    fi
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    pid=
    [ ! -s "$err" ] || fail "$(shown "$@"): writes to standard error: $(cat "$err")"
}

# A run with GTK's options that the user ends with Esc: status 0 and nothing said. Under the
# sanitizers the leak checker looks at the end, and the toolkit's start loses blocks of its own:
# wxWidgets its copies of GTK's options, GTK's accessibility bridge two strings where no
# accessibility bus answers (here: the bridge on, and no session bus).
"${no_display[@]}" -u NO_AT_BRIDGE DBUS_SESSION_BUS_ADDRESS="unix:path=$scratch/no-bus" \
    "$program" --display "$display" --name=brevikon-esc >"$out" 2>"$err" </dev/null &
pid=$!
window=
for _ in $(seq 200); do
    window=$(xdotool search --onlyvisible --pid "$pid" --name '^VELDRA Brevikon$' 2>/dev/null |
        head -n1) || true
    if [ -n "$window" ] || ! kill -0 "$pid" 2>/dev/null; then break; fi
    sleep 0.05
done
if [ -n "$window" ]; then
    xdotool windowfocus --sync "$window" key Escape
    rc=0
    wait "$pid" || rc=$?
    pid=
    [ "$rc" -eq 0 ] || fail "ended with Esc: status $rc, $(cat "$err")"
    [ ! -s "$err" ] || fail "ended with Esc: writes to standard error: $(cat "$err")"
else
    fail "--display $display --name=brevikon-esc: no dialog; $(cat "$err")"
fi

# The windows carry the desktop entry's name: WM_CLASS instance (GTK's program name, which is
# also the Wayland app id) and class, which the entry's StartupWMClass names too.
id=$(basename "$entry" .desktop)
[ "$id" = "$app_id" ] || fail "the desktop entry is $id.desktop, not named for the app id $app_id"
startup_class=$(sed -n 's/^StartupWMClass=//p' "$entry")
[ "$startup_class" = "$id" ] || fail "StartupWMClass is \"$startup_class\", not \"$id\""
expected="WM_CLASS(STRING) = \"$id\", \"$id\""
opens "$program"
[ "$class" = "$expected" ] || fail "the dialog's $class; the desktop entry wants $expected"
for args in "--display=$display" "--display $display" "--display=$display --g-fatal-warnings" \
    "--display=$display --"; do
    # shellcheck disable=SC2086 # the words of $args are the arguments
    opens env -u DISPLAY "$program" $args
    [ "$class" = "$expected" ] || fail "with $args the dialog's $class"
done
# GTK's --name and --class still name the windows as the user asks.
opens "$program" --name=brevikon-test --class=BrevikonTest
[ "$class" = 'WM_CLASS(STRING) = "brevikon-test", "BrevikonTest"' ] ||
    fail "--name and --class give $class"
# Started without even a program name (the kernel then passes an empty one).
# shellcheck disable=SC2016 # Perl's own variable
opens perl -e 'exec { $ARGV[0] } ()' "$program"
[ "$class" = "$expected" ] || fail "without a program name the dialog's $class"

exit $status
