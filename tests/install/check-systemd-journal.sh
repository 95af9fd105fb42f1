#!/usr/bin/env bash
# The installed batch log-in units under a real `systemd --user`, with a real systemd-journald:
# what each outcome leaves in the unit's state and in the journal. Being offline (69) and
# having nothing stored (78) leave the unit inactive; a refused log-in (77) and a server that
# does not speak POP3 (76) leave it failed; each line reaches the journal without its "<N>"
# prefix, at its priority. The timer's randomised delay is read back from systemd itself. A
# BREVIKON_SERVER or USERPROFILE in the user manager's environment does not reach the program:
# it neither logs in there nor reads its settings from there. With a session bus of the test's
# own and an unlocked gnome-keyring on it handed to the manager, the sandboxed service gets the
# key of a sealed password from the keyring and logs in with it; without the bus it says that
# it has no password it can use.
#
# systemd starts no user manager where the system was not booted with it, so this runs in a
# mount namespace of its own: /run and /var/log become private, empty file systems there (the
# journal and the manager's marker live in them), and nothing of the machine's is touched.
# Needs root (for the namespace); exit 77 (skipped) where that or systemd is not available.
#   check-systemd-journal.sh <installed usr tree> <scramble key byte, e.g. 0xB5>
#       <brevikon_store_settings, which writes the settings with the program's own code>
set -euo pipefail
usr=$(realpath "$1")
key=$2
store_settings=$(realpath "$3")
skip() {
    echo "SKIP: $*"
    exit 77
}
if [ "${BREVIKON_IN_NAMESPACE:-}" != 1 ]; then
    [ "$(id -u)" -eq 0 ] || skip "needs root for a mount namespace"
    for tool in unshare python3 /lib/systemd/systemd /lib/systemd/systemd-journald journalctl \
        dbus-daemon dbus-send dbus-monitor gnome-keyring-daemon; do
        command -v "$tool" >/dev/null || skip "$tool is not installed"
    done
    unshare -m --propagation private true 2>/dev/null || skip "no mount namespace here"
    BREVIKON_IN_NAMESPACE=1 exec unshare -m --propagation private "$0" "$@"
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/brevikon-systemd.XXXXXX")
journald="" manager="" server="" keyring="" bus="" monitor=""
# shellcheck disable=SC2317 # called by the trap
cleanup() {
    for pid in $server $manager $monitor $keyring $bus $journald; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$scratch"
}
trap cleanup EXIT
status=0
fail() {
    echo "FAIL: $*"
    status=1
}

mount -t tmpfs tmpfs /run
mount -t tmpfs tmpfs /var/log
mkdir -p /run/systemd/system # what a system booted with systemd has
export HOME=$scratch/home XDG_CONFIG_HOME=$scratch/home/.config \
    XDG_DATA_HOME=$scratch/home/.local/share XDG_RUNTIME_DIR=$scratch/run
units=$XDG_CONFIG_HOME/systemd/user
mkdir -p "$HOME" "$units" "$XDG_CONFIG_HOME/brevikon"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset DBUS_SESSION_BUS_ADDRESS DISPLAY WAYLAND_DISPLAY

/lib/systemd/systemd-journald >/dev/null 2>&1 &
journald=$!
for _ in $(seq 100); do [ -S /run/systemd/journal/stdout ] && break; sleep 0.05; done
[ -S /run/systemd/journal/stdout ] || skip "systemd-journald did not start here"

# The installed units, the service pointed at the installed program; a target of nothing, so
# that the manager starts none of the machine's other user units. The service keeps the
# manager's BREVIKON_SERVER from the program, so for the cases below a drop-in hands the program
# the test's server itself, from BREVIKON_TEST_SERVER.
sed "s|^ExecStart=brevikon |ExecStart=$usr/bin/brevikon |" \
    "$usr/lib/systemd/user/brevikon-login.service" >"$units/brevikon-login.service"
cp "$usr/lib/systemd/user/brevikon-login.timer" "$units/"
mkdir "$units/brevikon-login.service.d"
cat >"$units/brevikon-login.service.d/server.conf" <<EOF
[Service]
ExecStart=
ExecStart=/usr/bin/env BREVIKON_SERVER=\${BREVIKON_TEST_SERVER} $usr/bin/brevikon --batch
SyslogIdentifier=brevikon
EOF
printf '[Unit]\nDescription=Nothing\n' >"$units/nothing.target"
# Nor the machine's user sockets (its session bus and keyring among them): the only session bus
# here is the test's own.
ln -s /dev/null "$units/sockets.target"
ln -s /dev/null "$units/dbus.socket"
/lib/systemd/systemd --user --unit=nothing.target >/dev/null 2>&1 &
manager=$!
for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/systemd/private" ] && break; sleep 0.05; done
systemctl --user is-system-running --wait >/dev/null 2>&1 ||
    skip "systemd --user did not start here"

# A POP3 server on loopback: "answer" greets and answers every command; "hang-up" closes at once.
# It prints its port, then serves until it is ended, and counts the connections it takes. Each
# command it is sent goes to port.log, a PASS only as "PASS right" or "PASS wrong": whether its
# password is the one given here.
password=geheim
python3 - "$scratch/port" "$password" <<'PY' &
import socket, sys
listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(8)
open(sys.argv[1], "w").write(str(listener.getsockname()[1]))
while True:
    connection, _ = listener.accept()
    open(sys.argv[1] + ".count", "a").write("x")
    with connection, connection.makefile("rb") as lines:
        mode = open(sys.argv[1] + ".mode").read()
        if mode == "hang-up":
            continue
        connection.sendall(b"+OK ready\r\n")
        for line in lines:
            command = line.rstrip(b"\r\n")
            if command.startswith(b"PASS "):
                right = command[5:] == sys.argv[2].encode()
                command = b"PASS right" if right else b"PASS wrong"
            open(sys.argv[1] + ".log", "ab").write(command + b"\n")
            connection.sendall(b"+OK\r\n")
            if line.startswith(b"QUIT"):
                break
PY
server=$!
for _ in $(seq 100); do [ -s "$scratch/port" ] && break; sleep 0.05; done
port=$(cat "$scratch/port")

# pop3mail.ini as an earlier program wrote it: the address and the password scrambled with the
# key byte (a password that is not sealed is read back as such).
store() {
    python3 - "$key" "$1" "$2" "$XDG_CONFIG_HOME/brevikon/pop3mail.ini" <<'PY'
import sys
key = int(sys.argv[1], 0)
scrambled = lambda text: bytes(b ^ key for b in text.encode("latin-1") + b"\0")
with open(sys.argv[4], "wb") as f:
    f.write(b"1\r\n" + scrambled(sys.argv[2]) + b"\r\n" + scrambled(sys.argv[3]) + b"\r\n")
PY
    chmod 600 "$XDG_CONFIG_HOME/brevikon/pop3mail.ini"
}

# One run of the service: its state afterwards, and its line in the journal (the runs-th line of
# the program there).
runs=0
run_case() {
    local name=$1 server_address=$2 want_state=$3 want_priority=$4 want_text=$5
    runs=$((runs + 1))
    systemctl --user set-environment "BREVIKON_TEST_SERVER=$server_address" LANG=C.UTF-8 \
        "XDG_CONFIG_HOME=$XDG_CONFIG_HOME" "XDG_DATA_HOME=$XDG_DATA_HOME"
    systemctl --user reset-failed brevikon-login.service 2>/dev/null || true
    systemctl --user start brevikon-login.service 2>/dev/null || true
    local state result
    state=$(systemctl --user show brevikon-login.service -P ActiveState)
    result=$(systemctl --user show brevikon-login.service -P Result)
    [ "$state" = "$want_state" ] || fail "$name: the unit is $state ($result), not $want_state"
    local entries="" _
    for _ in $(seq 100); do
        entries=$(journalctl -D /run/log/journal SYSLOG_IDENTIFIER=brevikon -o json -q 2>/dev/null)
        [ "$(grep -c . <<<"$entries")" -ge "$runs" ] && break
        sleep 0.05
    done
    local fields
    fields=$(python3 -c 'import json, sys
lines = sys.argv[1].splitlines()
entry = json.loads(lines[int(sys.argv[2]) - 1]) if len(lines) >= int(sys.argv[2]) else {}
print(entry.get("PRIORITY", "none"), entry.get("MESSAGE", ""), sep="\t")' "$entries" "$runs")
    local priority=${fields%%$'\t'*} message=${fields#*$'\t'}
    [ "$priority" = "$want_priority" ] || fail "$name: priority $priority, not $want_priority"
    case $message in
    "$want_text"*) ;;
    *) fail "$name: the journal holds \"$message\"" ;;
    esac
    echo "$name: unit $state ($result), priority $priority: $message"
}

here=127.0.0.1:$port
nobody=127.0.0.1:1 # nothing listens on port 1
echo answer >"$scratch/port.mode"
run_case "nothing stored" "$here" inactive 4 "brevikon: no settings file"
store kunde@veldra.example "$password"
run_case "offline" "$nobody" inactive 5 "Konnte keine Verbindung zum POP3-Server aufbauen!"
run_case "logged in" "$here" inactive 6 "Success: Sie wurden erfolgreich"
store $'kunde@veldra.example\r\nDELE 1' "$password"
run_case "an address that cannot go on the wire" "$here" failed 3 "Überprüfen sie Usernamen"
store kunde@veldra.example "$password"
echo -n hang-up >"$scratch/port.mode"
run_case "a server that hangs up" "$here" failed 3 "Fehler bei der Komunikation"

# The desktop's keyring: a session bus of the test's own (not at $XDG_RUNTIME_DIR/bus, where the
# program would find it untold), an unlocked gnome-keyring serving the Secret Service on it,
# and pop3mail.ini written by the program's own code, the password sealed with the key it made
# in that keyring.
session_bus=unix:path=$scratch/session-bus
dbus-daemon --session --address="$session_bus" --nofork --nopidfile >/dev/null 2>&1 &
bus=$!
for _ in $(seq 100); do [ -S "$scratch/session-bus" ] && break; sleep 0.05; done
printf session-only | DBUS_SESSION_BUS_ADDRESS=$session_bus gnome-keyring-daemon --foreground \
    --unlock --components=secrets >/dev/null 2>"$scratch/keyring.log" &
keyring=$!
for _ in $(seq 100); do
    DBUS_SESSION_BUS_ADDRESS=$session_bus dbus-send --session --print-reply \
        --dest=org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner \
        string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true" && break
    sleep 0.05
done
settings=$XDG_CONFIG_HOME/brevikon/pop3mail.ini
DBUS_SESSION_BUS_ADDRESS=$session_bus "$store_settings" "$XDG_CONFIG_HOME/brevikon" \
    kunde@veldra.example <<<"$password" ||
    fail "the keyring took no key: $(cat "$scratch/keyring.log")"
[ "$(sed -n '3s/\r$//p' "$settings" | cut -c1-3)" = k1: ] ||
    fail "the password in the settings is not sealed with the keyring's key"
[ ! -e "$XDG_DATA_HOME/brevikon/settings.key" ] || fail "the key went to the key file"
# Without the bus handed to it, the manager gives the service its own default address
# ($XDG_RUNTIME_DIR/bus), where nothing listens: no keyring, so no password to log in with.
echo answer >"$scratch/port.mode"
run_case "a sealed password, the keyring's bus not handed to the manager" "$here" inactive 4 \
    "brevikon: no saved password that can be used in"
: >"$scratch/port.log"
# The key comes over an encrypted session (the Diffie-Hellman exchange), which the sandbox's
# MemoryDenyWriteExecute must leave working: the session the program opens is watched on the bus.
dbus-monitor --address "$session_bus" \
    "type='method_call',interface='org.freedesktop.Secret.Service',member='OpenSession'" \
    >"$scratch/sessions" 2>&1 &
monitor=$!
for _ in $(seq 100); do grep -q NameAcquired "$scratch/sessions" && break; sleep 0.05; done
systemctl --user set-environment "DBUS_SESSION_BUS_ADDRESS=$session_bus"
[ "$(systemctl --user show brevikon-login.service -P MemoryDenyWriteExecute)" = yes ] ||
    fail "the service runs without its sandbox"
run_case "a sealed password, the keyring on the session bus" "$here" inactive 6 \
    "Success: Sie wurden erfolgreich"
[ "$(cat "$scratch/port.log")" = $'USER kunde@veldra.example\nPASS right\nQUIT' ] ||
    fail "the server was sent: $(tr '\n' ' ' <"$scratch/port.log")"
grep -q '"dh-ietf1024-sha256-aes128-cbc-pkcs7"' "$scratch/sessions" ||
    fail "the program opened no encrypted session: $(grep -o '"[a-z0-9-]*"' "$scratch/sessions")"
systemctl --user unset-environment DBUS_SESSION_BUS_ADDRESS
store kunde@veldra.example "$password"

# The service as installed, with the test's server and an empty profile directory in the
# manager's environment: the program reads the settings of the user's configuration directory
# and goes to its own server, which is no name here, so it is offline; the test's server sees
# no connection.
rm -r "$units/brevikon-login.service.d"
systemctl --user daemon-reload
mkdir "$scratch/profile"
echo answer >"$scratch/port.mode"
: >"$scratch/port.count"
systemctl --user set-environment "BREVIKON_SERVER=$here"
run_case "the manager's BREVIKON_SERVER" "$here" inactive 5 \
    "Konnte keine Verbindung zum POP3-Server aufbauen!"
systemctl --user set-environment "USERPROFILE=$scratch/profile" "windir=$scratch/profile"
run_case "the manager's USERPROFILE and windir" "$here" inactive 5 \
    "Konnte keine Verbindung zum POP3-Server aufbauen!"
[ ! -s "$scratch/port.count" ] || fail "the program logged in at the manager's BREVIKON_SERVER"
[ -z "$(ls -A "$scratch/profile")" ] || fail "the program wrote to the manager's USERPROFILE"

delay=$(systemctl --user show brevikon-login.timer -P RandomizedDelayUSec)
[ "$delay" = 1min ] || fail "the timer's randomised delay is \"$delay\", not 1min"

[ "$status" -eq 0 ] && echo "PASS: each outcome leaves its state and priority"
exit "$status"
