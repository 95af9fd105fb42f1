#!/usr/bin/env bash
# brevikon.exe as a user meets it under Wine, driven with real key presses (xdotool, XTest) on a
# private X display with no window manager, against the Dovecot that with-dovecot.sh started:
#   1. the dialog opens; Alt+Space opens the window's own system menu, whose last entry ("Info
#      über Brevikon") opens the About box, and Esc closes it again;
#   2. address and password typed, Enter: the "Success" box, Enter: the program ends with 0 and
#      pop3mail.ini holds the flag, the scrambled address and the protected password ("d1:");
#   3. a second start is prefilled: Enter alone logs in again with the stored password;
#   4. a server that refuses the connection: the box "Konnte keine Verbindung ...";
#   5. a server that greets only after some seconds, with "ZZ" typed (and posted as key
#      messages) into the address field and then into the password field while the log-in
#      waits: the field shows what it showed before, the wire carries what was typed before
#      Enter, and pop3mail.ini keeps exactly that (a second start sends it again).
#   6. pop3mail.ini a directory: the log-in stands, and the failed save is reported in the event
#      log under the program's own source (Wine writes it to its debug channel "eventlog").
# Usage: program-test.sh <brevikon.exe> <window-probe.exe>   (WINEPREFIX, BREVIKON_TEST_DOVECOT
# and DISPLAY set: with-dovecot.sh and with-xvfb.sh)
# BREVIKON_SCREENSHOTS=<dir> keeps a picture of the screen at each box in <dir>.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exe=$1
probe=$2
read -r port address password <<<"${BREVIKON_TEST_DOVECOT:?with-dovecot.sh sets it}"
export WINEPREFIX=${WINEPREFIX:?the test sets it} WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
"$here/wine-prefix.sh" "$WINEPREFIX"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/brevikon-program-test.XXXXXX")
program_pid=
peer_pid=
cleanup() {
    local status=$?
    [ -z "$program_pid" ] || kill "$program_pid" 2>/dev/null || true
    [ -z "$peer_pid" ] || kill "$peer_pid" 2>/dev/null || true
    rm -rf "$scratch"
    wineserver --kill 2>/dev/null || true
    exit "$status"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    xwininfo -root -tree 2>/dev/null | grep '"' | grep -v 'has no name\|IME' >&2 || true
    exit 1
}

[ -n "${DISPLAY:-}" ] || fail "no DISPLAY (with-xvfb.sh gives one)"

# Where the program keeps its settings: the Wine user's profile.
profile=$(winepath -u "$(wine cmd /c 'echo %USERPROFILE%' | tr -d '\r')")
settings="$profile/pop3mail.ini"
rm -f "$settings"

# Waits until a window whose name matches the regular expression is mapped; prints its id.
await_window() {
    local id
    for _ in $(seq 200); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1) || true
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.05
    done
    fail "no window \"$1\""
}
await_gone() {
    for _ in $(seq 200); do
        xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
        sleep 0.05
    done
    fail "the window \"$1\" is still there"
}
shot() {
    [ -z "${BREVIKON_SCREENSHOTS:-}" ] || import -window root "$BREVIKON_SCREENSHOTS/$1.png"
}
keys() {
    xdotool windowfocus --sync "$1" 2>/dev/null || true
    shift
    xdotool key --delay 60 "$@"
}
start() {
    BREVIKON_SERVER=$1 wine "$exe" &
    program_pid=$!
}
finish() {
    local status=0
    wait "$program_pid" || status=$?
    program_pid=
    [ "$status" -eq 0 ] || fail "the program ended with $status"
}
# Starts the program against server $1, presses Enter in the dialog and closes the box whose title
# matches $2 with Enter again.
enter_only() {
    start "$1"
    dialog=$(await_window '^VELDRA Brevikon$')
    sleep 0.5
    keys "$dialog" Return
    box=$(await_window "$2")
    keys "$box" Return
    finish
}

# 1. The dialog and its system menu.
start "127.0.0.1:$port"
dialog=$(await_window '^VELDRA Brevikon$')
sleep 0.5
shot dialog
keys "$dialog" alt+space
sleep 0.5
xdotool key Up Return
about=$(await_window '^Info .+ber VELDRA Brevikon$')
shot about-box
keys "$about" Escape
await_gone '^Info .+ber VELDRA Brevikon$'

# Types address and password into an empty dialog, logs in and closes the "Success" box. The
# keyboard focus starts on OK; the fields stand before it.
log_in_typed() {
    keys "$1" shift+Tab shift+Tab shift+Tab
    xdotool type --delay 20 "$address"
    xdotool key Tab
    xdotool type --delay 20 "$password"
    shot typed
    xdotool key Return
    box=$(await_window '^Success$')
    shot message-box
    keys "$box" Return
    finish
}

# 2. The first log-in.
log_in_typed "$dialog"
[ -f "$settings" ] || fail "no $settings after the log-in"
mapfile -t lines < <(tr -d '\r' <"$settings")
first_settings=$(head -n2 "$settings" | od -An -tx1)
if [ "${#lines[@]}" -ne 3 ] || [ "${lines[0]}" != 1 ] || [[ ${lines[2]} != d1:* ]]; then
    fail "pop3mail.ini holds: $(od -c "$settings" | head -5)"
fi
grep -qF "$password" "$settings" && fail "the password stands in the clear in pop3mail.ini"
echo "logged in; pop3mail.ini: flag ${lines[0]}, address of ${#lines[1]} bytes, ${lines[2]:0:3} word"

# 3. The second start: prefilled, OK alone.
enter_only "127.0.0.1:$port" '^Success$'
echo "logged in again with the stored password"

# 4. No server: the box that says so.
enter_only "127.0.0.1:1" '^Konnte keine Verbindung zum POP3-Server aufbauen!$'
echo "no connection: its box"

# 5. Keys typed while the log-in waits (the flag and the address in pop3mail.ini are compared
# with the first log-in's, the protected password by what the next start sends). The recorder
# greets 4 s late; "ZZ" is typed into the address field (focused again before Enter) and, on the
# next round, into the password field, and the same keys are posted to the field as the system
# posts them to a focused control.
mkfifo "$scratch/port"
/usr/bin/python3 "$here/pop3_recorder.py" "$scratch" 4 >"$scratch/port" &
peer_pid=$!
read -r slow_port <"$scratch/port"
field_ids=(1000 1001)
typed=("$address" "$password")
for round in 0 1; do
    rm -f "$settings"
    start "127.0.0.1:$slow_port"
    dialog=$(await_window '^VELDRA Brevikon$')
    sleep 0.5
    keys "$dialog" shift+Tab shift+Tab shift+Tab
    xdotool type --delay 20 "$address"
    xdotool key Tab
    xdotool type --delay 20 "$password"
    [ "$round" -eq 1 ] || xdotool key shift+Tab
    xdotool key Return
    sleep 1
    xdotool type --delay 60 ZZ
    wine "$probe" post "VELDRA Brevikon" "${field_ids[$round]}" ZZ ||
        fail "window-probe could not reach the field"
    box=$(await_window '^Success$')
    wine "$probe" text "VELDRA Brevikon" "${field_ids[$round]}" "$(winepath -w "$scratch/field")" ||
        fail "window-probe could not read the field"
    shown=$(tr -d '\r\n' <"$scratch/field")
    keys "$box" Return
    finish
    [ "$(head -n2 "$settings" | od -An -tx1)" = "$first_settings" ] ||
        fail "pop3mail.ini after keys typed during the log-in: $(od -c "$settings" | head -5)"
    [ "$shown" = "${typed[$round]}" ] ||
        fail "keys typed during the log-in reached field ${field_ids[$round]}: it shows \"$shown\""
done
# The second round's pop3mail.ini once more: Enter alone sends what it holds.
enter_only "127.0.0.1:$slow_port" '^Success$'
expected=$(printf 'USER %s\r\nPASS %s\r\nQUIT\r\n' "$address" "$password" | od -An -tx1)
for wire in "$scratch"/connection-{1,2,3}.bin; do
    for _ in $(seq 100); do [ -f "$wire" ] && break; sleep 0.05; done
    [ "$(od -An -tx1 "$wire")" = "$expected" ] || fail "$(basename "$wire") carried: $(od -c "$wire")"
done
echo "keys typed during the log-in: the fields, the wire and pop3mail.ini as before them"

# 6. A save that fails: the log-in stands, and the event log says why.
rm -f "$settings"
mkdir "$settings"
events="$WINEPREFIX/events.log"
WINEDEBUG=-all,warn+eventlog start "127.0.0.1:$port" 2>"$events"
log_in_typed "$(await_window '^VELDRA Brevikon$')"
rmdir "$settings"
# Wine also hands the program's standard error to this file: only the event counts.
event=$(grep -F ':eventlog:ReportEvent' "$events" | grep -F 'could not save' | grep -F 'pop3mail.ini: ') ||
    fail "no event for the failed save; Wine wrote: $(cat "$events")"
echo "a failed save, in the event log: $event"
