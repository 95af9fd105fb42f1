#!/usr/bin/env bash
# Measures Brevikon side by side with programs that do the same job, interleaved in one run, and
# prints a markdown table of medians, ratios, goals and whether each goal is met, with the date,
# the machine and the commit.
#
#   bench/run-comparisons.sh [--rounds N] [--silent-rounds N] [--exchanges N] [--batch N]
#                            [--build-dir DIR] [--no-build] [--brevikon PROGRAM]
#                            [--wait S] [--settle MS] [--samples DIR] [--tls]
#
# The library, without a window:
#   1. CPU time of one reply wait of S seconds (--wait, default 20) of CPop3Connection against a
#      peer that never answers (bench/silent_wait), once, in the background.
#   2. The log-in exchange against a private Dovecot on loopback: CPop3Connection, Python's
#      poplib and a minimal raw-socket client, each timed in its own process, --exchanges each
#      (default 200) in batches of --batch (default 10) that rotate the order.
# The whole program, on ONE private X display (Xvfb) that stays up for the whole run, with the
# openbox window manager on it, a D-Bus session and an unlocked keyring
# (tests/support/desktop-session.sh). One unmeasured round warms the caches, then --rounds
# rounds (default 3, a quick look; 20 or more for figures to publish), each of which runs every
# program once, in an order that rotates from round to round:
#   3. Start-up to the mapped dialog and resident memory with it open (VmRSS, --settle ms after
#      the map, default 500; bench/window_start) of Brevikon (first run, empty profile), the bare
#      floor (bench/floor/floor_login.cpp), the same dialog built directly with wxWidgets
#      (bench/floor/same_dialog.cpp), zenity --password --username and a yad form of two fields
#      and a check box; and of Brevikon's dialog program, brevikon-dialog beside the command,
#      started directly, as the program was before the command handed the dialog over to it
#      (where the build has one).
#   4. CPU time of the whole process from OK to the "Success" box (bench/ok_to_box), Brevikon
#      against the bare floor, both with prefilled fields: against the Dovecot of 2, and against
#      bench/flood_peer, which sends 200,000 lines "x" before its greeting, and the same peer
#      without them (the lines' extra CPU is the difference between these two).
#      Also the CPU time from OK until the program rests with the box up, and when that is; and
#      the time from Enter in the password field to the box (Brevikon alone, against Enter on OK).
#   5. CPU time and wake-ups (context switches of all threads) over 8 s of the reply wait against
#      a server that accepts and never greets, from 1 s after the connection
#      (bench/silent_login), Brevikon against the bare floor, in the first --silent-rounds rounds
#      (default: all).
#   6. Brevikon's start-up with the stored profile against the empty one (step 3's), and the real
#      time of `brevikon --batch` against `mpop --auth-only` (Debian's mpop) and the raw-socket
#      client of 2, each a process of its own, against bench/flood_peer without lines: a peer
#      that answers at once (bench/process_wall). Each stores its secret both ways: Brevikon
#      with the stored profile (its key in the session's keyring) and with a profile made
#      without a session bus (its key in its key file, run without the bus); mpop with the
#      password in the same keyring and in its configuration file.
#   7. With --tls, the same over TLS from the first byte (POP3S), interleaved with the rest: a
#      build of Brevikon with -DBREVIKON_TLS=pop3s (in DIR-tls) against a second private Dovecot
#      that speaks POP3S, as pop3.veldra.example: its CPU time from OK to the box against the
#      floor's TLS variant (bench/floor/PopLinkTls.cpp, GnuTLS), and `brevikon --batch` against
#      `mpop --auth-only` with TLS (tls on, tls_starttls off), both with the system's trust, each
#      secret stored both ways as in 6. The whole run then takes place inside the test trust
#      (tests/tls/with-test-trust.sh): a private mount namespace in which the system's bundle of
#      trusted roots holds the run's own test root and that name is on 127.0.0.1.
#
# Brevikon's profile for 4 and 5 comes from one typed log-in (xdotool) with "Save Password"
# ticked, and is laid anew before each start. The programs are built in DIR (default
# <repo>/build-bench, configured with the tests off where it is new); --no-build takes them as
# they are. --brevikon measures another build of Brevikon against the same peers (an older
# commit, say). The samples and the table (table.md) go to --samples DIR if given, else to a
# scratch directory that is removed at the end.
# Needs what `scripts/deps.sh bench` installs.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)
readonly brevikon_title="VELDRA Brevikon" floor_title="Brevikon floor"
readonly zenity_title="zenity password" yad_title="yad form" box_title=Success
readonly flood_lines=200000 silent_after_ms=1000 silent_window_s=8 timeout_s=30
readonly login_programs=(brevikon floor)
readonly tls_host=pop3.veldra.example
batch_clients=(brevikon mpop-keyring brevikon-keyfile mpop raw)

note() { printf 'run-comparisons: %s\n' "$*" >&2; }
# Inside the session stderr goes to the log; fd 3, where it is open, to the terminal.
progress() { { printf 'run-comparisons: %s\n' "$*" >&3; } 2>/dev/null || true; }

# --- steps 3 to 5, inside the private desktop session --------------------------------------------

# The window manager, and nothing else, holds on to the display between the programs: the X
# server never resets during the run.
start_window_manager() { # log
    openbox --sm-disable >"$1" 2>&1 &
    for _ in $(seq 100); do
        if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then return 0; fi
        sleep 0.05
    done
    note "openbox did not come up:" && cat "$1" >&2
    return 1
}

# Lays Brevikon's profile anew: empty, or the one the typed log-in left.
lay_profile() { # dir template|''
    rm -rf -- "$1" && mkdir -p -- "$1"
    if [ -n "$2" ]; then cp -a -- "$2/." "$1/"; fi
}

# The command that starts program $1 for a start-up round.
startup_command() {
    case $1 in
    brevikon) command=("$brevikon_title" "$brevikon") ;;
    direct) command=("$brevikon_title" "$dialog_program") ;;
    floor) command=("$floor_title" "$build/bench/floor/brevikon_floor") ;;
    same) command=("$brevikon_title" "$build/bench/floor/brevikon_floor_same") ;;
    zenity) command=("$zenity_title" zenity --password --username "--title=$zenity_title") ;;
    yad)
        command=("$yad_title" yad --form "--title=$yad_title" --field=E-Mail-Adresse
            --field=Kennwort:H "--field=Save Password:CHK" TRUE --button=OK:0
            --button=Abbrechen:1)
        ;;
    esac
}

# The dialog's title and the command line of a log-in program, with its profile laid; with
# "tls", of its build with TLS.
login_command() { # program [tls]
    if [ "$1" = brevikon ]; then
        lay_profile "$profile" "$scratch/profile-template"
        command=("$brevikon_title" "$brevikon")
        [ -z "${2:-}" ] || command[1]=$tls_build/brevikon
    else
        command=("$floor_title" "$build/bench/floor/brevikon_floor")
        [ -z "${2:-}" ] || command[1]=$tls_build/bench/floor/brevikon_floor_tls
    fi
}

# Keeps the sample line of a counted round; round 0 fills the caches (files, fonts) for all.
keep() { if [ "$round" -gt 0 ]; then echo "$line" >>"$samples/$1.txt"; fi; }

# Starts bench/flood_peer with $1 lines before its greeting (0: a peer that answers at once), its
# port in file $2; sets peer_pid and peer_port.
start_peer() { # lines port_file
    "$build/bench/flood_peer" "$1" >"$2" 2>>"$samples/desktop.log" &
    peer_pid=$!
    for _ in $(seq 100); do
        if [ -s "$2" ]; then
            peer_port=$(cat "$2")
            return 0
        fi
        sleep 0.05
    done
    note "the peer with $1 lines before its greeting did not start"
    return 1
}

desktop_rounds() {
    local k program line log=$samples/desktop.log
    local -a command
    start_window_manager "$scratch/openbox.log"
    # Brevikon's profile lives in the scratch directory; the keyring is the session's.
    profile=$scratch/profile
    export XDG_CONFIG_HOME=$profile/config XDG_DATA_HOME=$profile/data
    start_peer "$flood_lines" "$scratch/flood.port" || return 1
    flood_pid=$peer_pid flood_server=127.0.0.1:$peer_port
    start_peer 0 "$scratch/instant.port" || return 1
    instant_pid=$peer_pid instant_port=$peer_port
    # mpop's accounts: the same peer, no TLS on loopback; the password in its own file, or in
    # the session's keyring, where mpop looks for it when its file names none.
    mpoprc=$scratch/mpoprc mpoprc_keyring=$scratch/mpoprc-keyring
    local account=("account bench" "host 127.0.0.1" "port $instant_port" "auth user"
        "user $POP3_BENCH_USER" "tls off" "delivery mbox $scratch/mbox")
    (umask 077 && printf '%s\n' "${account[@]}" "password $POP3_BENCH_PASSWORD" >"$mpoprc" &&
        printf '%s\n' "${account[@]}" >"$mpoprc_keyring")
    printf '%s' "$POP3_BENCH_PASSWORD" | secret-tool store --label="mpop bench" \
        host 127.0.0.1 service pop3 user "$POP3_BENCH_USER" ||
        { note "the password for mpop could not be stored in the keyring" && return 1; }
    # With TLS: the Dovecot that speaks POP3S, by its name, checked against the system's trust as
    # Brevikon checks it (no tls_trust_file).
    if [ -n "$tls_build" ]; then
        mpoprc_tls=$scratch/mpoprc-tls mpoprc_tls_keyring=$scratch/mpoprc-tls-keyring
        account=("account bench" "host $tls_host" "port ${tls_server##*:}" "auth user"
            "user $POP3_BENCH_USER" "tls on" "tls_starttls off" "delivery mbox $scratch/mbox")
        (umask 077 && printf '%s\n' "${account[@]}" "password $POP3_BENCH_PASSWORD" >"$mpoprc_tls" &&
            printf '%s\n' "${account[@]}" >"$mpoprc_tls_keyring")
        printf '%s' "$POP3_BENCH_PASSWORD" | secret-tool store --label="mpop bench tls" \
            host "$tls_host" service pop3 user "$POP3_BENCH_USER" ||
            { note "the password for mpop with TLS could not be stored in the keyring" && return 1; }
    fi

    # One typed log-in leaves the profile that every later start of Brevikon finds: the focus is
    # on OK, two tabs further is the address, one more the password. A second one, without the
    # session bus, leaves the profile of a desktop without a keyring: its key in the key file.
    (umask 077 && printf '%s' "$POP3_BENCH_USER" >"$scratch/user" &&
        printf '%s' "$POP3_BENCH_PASSWORD" >"$scratch/password")
    local template bus
    for template in profile-template profile-keyfile-template; do
        bus=()
        [ "$template" = profile-template ] || bus=(-u DBUS_SESSION_BUS_ADDRESS)
        lay_profile "$profile" ''
        if ! env "${bus[@]}" BREVIKON_SERVER="$dovecot_server" "$build/bench/ok_to_box" --prepare \
            "xdotool key Tab Tab && xdotool type --file '$scratch/user' && xdotool key Tab &&
             xdotool type --file '$scratch/password'" \
            "$brevikon_title" "$box_title" "$timeout_s" "$brevikon" >/dev/null 2>>"$log" ||
            [ ! -s "$profile/config/brevikon/pop3mail.ini" ]; then
            note "the typed log-in into Brevikon did not leave a profile" && return 1
        fi
        cp -a -- "$profile" "$scratch/$template"
    done
    rm -f -- "$scratch/user" "$scratch/password"

    for ((round = 0; round <= rounds; round++)); do
        progress "round $round of $rounds"
        for ((k = 0; k < ${#desktop_programs[@]}; k++)); do
            program=${desktop_programs[(round + k) % ${#desktop_programs[@]}]}
            startup_command "$program"
            lay_profile "$profile" ''
            line=$(env -u POP3_BENCH_USER -u POP3_BENCH_PASSWORD BREVIKON_SERVER=127.0.0.1:9 \
                "$build/bench/window_start" "${command[0]}" "$settle_ms" "$timeout_s" \
                "${command[@]:1}" 2>>"$log") || { note "start-up of $program failed" && return 1; }
            keep "window-$program"
        done
        for server in dovecot flood instant; do
            for ((k = 0; k < 2; k++)); do
                program=${login_programs[(round + k) % 2]}
                login_command "$program"
                case $server in
                dovecot) address=$dovecot_server ;;
                flood) address=$flood_server ;;
                instant) address=127.0.0.1:$instant_port ;;
                esac
                line=$(BREVIKON_SERVER=$address "$build/bench/ok_to_box" "${command[0]}" \
                    "$box_title" "$timeout_s" "${command[@]:1}" 2>>"$log") ||
                    { note "OK to box of $program against $server failed" && return 1; }
                keep "okbox-$program-$server"
            done
        done
        # The same against the Dovecot that speaks POP3S, each program's build with TLS.
        for ((k = 0; k < 2; k++)); do
            [ -n "$tls_build" ] || break
            program=${login_programs[(round + k) % 2]}
            login_command "$program" tls
            line=$(BREVIKON_SERVER=$tls_server "$build/bench/ok_to_box" "${command[0]}" \
                "$box_title" "$timeout_s" "${command[@]:1}" 2>>"$log") ||
                { note "OK to box of $program over TLS failed" && return 1; }
            keep "okbox-$program-tls"
        done
        # Enter in the password field (the focus is on OK; three tabs further) against Enter on OK
        # above.
        login_command brevikon
        line=$(BREVIKON_SERVER=$dovecot_server "$build/bench/ok_to_box" --prepare \
            "xdotool key Tab Tab Tab" "${command[0]}" "$box_title" "$timeout_s" \
            "${command[@]:1}" 2>>"$log") || { note "Enter in the field of brevikon failed" && return 1; }
        keep okbox-brevikon-field
        # The start-up with the stored profile; the empty one's is among the start-ups above.
        lay_profile "$profile" "$scratch/profile-template"
        line=$(BREVIKON_SERVER=127.0.0.1:9 "$build/bench/window_start" "$brevikon_title" \
            "$settle_ms" "$timeout_s" "$brevikon" 2>>"$log") ||
            { note "start-up of brevikon with its profile failed" && return 1; }
        keep window-brevikon-stored
        # Each client is started by process_wall itself, its environment set before: a program
        # such as env in front of it would be timed with it.
        for ((k = 0; k < ${#batch_clients[@]}; k++)); do
            client=${batch_clients[(round + k) % ${#batch_clients[@]}]}
            batch_start=(env) address=127.0.0.1:$instant_port
            case $client in
            brevikon | brevikon-tls)
                lay_profile "$profile" "$scratch/profile-template"
                batch_command=("$brevikon" --batch)
                ;;
            brevikon-keyfile | brevikon-tls-keyfile)
                lay_profile "$profile" "$scratch/profile-keyfile-template"
                batch_start+=(-u DBUS_SESSION_BUS_ADDRESS)
                batch_command=("$brevikon" --batch)
                ;;
            mpop) batch_command=(mpop -C "$mpoprc" --auth-only bench) ;;
            mpop-keyring) batch_command=(mpop -C "$mpoprc_keyring" --auth-only bench) ;;
            mpop-tls) batch_command=(mpop -C "$mpoprc_tls" --auth-only bench) ;;
            mpop-tls-keyring) batch_command=(mpop -C "$mpoprc_tls_keyring" --auth-only bench) ;;
            raw) batch_command=("$build/bench/pop3_exchange" raw 127.0.0.1 "$instant_port" 1) ;;
            esac
            case $client in
            *-tls*)
                address=$tls_server
                [ "${client%%-*}" != brevikon ] || batch_command[0]=$tls_build/brevikon
                ;;
            esac
            batch_start+=("BREVIKON_SERVER=$address" "$build/bench/process_wall")
            line=$("${batch_start[@]}" "${batch_command[@]}" 2>>"$log") ||
                { note "the batch log-in of $client failed" && return 1; }
            keep "batch-$client"
        done
        if [ "$round" -le "$silent_rounds" ]; then
            for ((k = 0; k < 2; k++)); do
                program=${login_programs[(round + k) % 2]}
                login_command "$program"
                line=$("$build/bench/silent_login" "${command[0]}" "$silent_after_ms" \
                    "$silent_window_s" "$timeout_s" "${command[@]:1}" 2>>"$log") ||
                    { note "the silent wait of $program failed" && return 1; }
                keep "silent-$program"
            done
        fi
    done
    kill "$flood_pid" "$instant_pid"
}

if [ "${1:-}" = __desktop_rounds ]; then
    shift
    build=$1 brevikon=$2 samples=$3 scratch=$4 rounds=$5 silent_rounds=$6 settle_ms=$7
    dovecot_server=$8 tls_build=$9 tls_server=${10}
    [ -z "$tls_build" ] || batch_clients+=(brevikon-tls mpop-tls-keyring brevikon-tls-keyfile mpop-tls)
    flood_pid='' instant_pid=''
    desktop_programs=(brevikon floor same zenity yad)
    dialog_program=$(dirname -- "$brevikon")/brevikon-dialog
    [ ! -x "$dialog_program" ] || desktop_programs+=(direct)
    # Either may be empty yet: the words are the pids there are.
    trap 'kill $flood_pid $instant_pid 2>/dev/null || true' EXIT
    desktop_rounds
    exit 0
fi

# --- options ------------------------------------------------------------------------------------

build=$repo/build-bench build_programs=1 samples='' brevikon='' tls=''
rounds=3 silent_rounds='' exchanges=200 batch=10 wait_s=20 settle_ms=500
python=${PYTHON:-python3}
arguments=("$@")
usage() {
    sed -n '6,8s/^# \{0,1\}//p' "$0" >&2
    exit 2
}
number() {
    [[ $2 =~ ^[1-9][0-9]*$ ]] || { echo "run-comparisons: $1 wants a number" >&2 && exit 2; }
}
while [ $# -gt 0 ]; do
    [ $# -ge 2 ] || [ "$1" = --no-build ] || [ "$1" = --tls ] || usage
    case $1 in
    --build-dir) build=$2 ;;
    --brevikon) brevikon=$2 ;;
    --samples) samples=$2 ;;
    --rounds) number "$1" "$2" && rounds=$2 ;;
    --silent-rounds) number "$1" "$2" && silent_rounds=$2 ;;
    --exchanges) number "$1" "$2" && exchanges=$2 ;;
    --batch) number "$1" "$2" && batch=$2 ;;
    --wait) number "$1" "$2" && wait_s=$2 ;;
    --settle) number "$1" "$2" && settle_ms=$2 ;;
    --no-build) build_programs='' && shift && continue ;;
    --tls) tls=1 && shift && continue ;;
    *) usage ;;
    esac
    shift 2
done
silent_rounds=${silent_rounds:-$rounds}
[ "$silent_rounds" -le "$rounds" ] || silent_rounds=$rounds
build=$(realpath -m -- "$build")
brevikon=$(realpath -m -- "${brevikon:-$build/brevikon}")
tls_build=''
if [ -n "$tls" ]; then
    tls_build=$build-tls
    # The whole run inside the test trust, where both programs trust the run's own root through
    # the system's bundle and the server's name is on 127.0.0.1.
    if [ -z "${BREVIKON_TEST_PKI:-}" ]; then
        exec "$repo/tests/tls/with-test-trust.sh" -- bash "$repo/bench/run-comparisons.sh" \
            "${arguments[@]}"
    fi
fi
for tool in dovecot "$python" Xvfb dbus-run-session gnome-keyring-daemon openbox xprop xdotool \
    zenity yad mpop secret-tool cmake ${tls:+certtool openssl}; do
    command -v "$tool" >/dev/null || PATH=$PATH:/usr/sbin command -v "$tool" >/dev/null ||
        { note "$tool is not installed (scripts/deps.sh bench)" && exit 1; }
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/brevikon-bench.XXXXXX")
chmod 755 "$scratch" # Dovecot's own users must reach the sandbox inside it
wait_pid=''
cleanup() {
    local status=$?
    if [ -n "$wait_pid" ]; then kill "$wait_pid" 2>/dev/null || true; fi
    "$repo/scripts/pop3-sandbox.sh" stop "$scratch/dovecot" || true
    [ -z "$tls_build" ] || "$repo/scripts/pop3-sandbox.sh" stop "$scratch/dovecot-tls" || true
    rm -rf -- "$scratch"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP

samples=${samples:-$scratch/samples}
mkdir -p -- "$samples"
samples=$(cd -- "$samples" && pwd -P)
rm -f -- "$samples"/{wait,machine,exchange-*,window-*,okbox-*,silent-*,batch-*}.txt
rm -f -- "$samples"/{desktop.log,table.md}

# --- build --------------------------------------------------------------------------------------

programs=(bench/silent_wait bench/pop3_exchange bench/window_start bench/ok_to_box
    bench/silent_login bench/flood_peer bench/process_wall bench/floor/brevikon_floor bench/floor/brevikon_floor_same)
[ "$brevikon" != "$build/brevikon" ] || programs+=(brevikon)
if [ -n "$build_programs" ]; then
    note "building in $build"
    configure=(-DBREVIKON_BENCH=ON)
    [ -f "$build/CMakeCache.txt" ] || configure+=(-DBREVIKON_TESTS=OFF)
    if ! { cmake -S "$repo" -B "$build" "${configure[@]}" &&
        cmake --build "$build" -j"$(nproc)" --target "${programs[@]##*/}"; } \
        >"$scratch/build.log" 2>&1; then
        tail -n 30 "$scratch/build.log" >&2
        note "the build failed; scripts/deps.sh bench installs what the benchmarks need"
        exit 1
    fi
fi
# With TLS: Brevikon and the floor's TLS variant in a build of their own, with TLS from the first
# byte.
tls_programs=(brevikon bench/floor/brevikon_floor_tls)
if [ -n "$tls_build" ] && [ -n "$build_programs" ]; then
    note "building the POP3S build in $tls_build"
    configure=(-DBREVIKON_BENCH=ON -DBREVIKON_TLS=pop3s)
    [ -f "$tls_build/CMakeCache.txt" ] || configure+=(-DBREVIKON_TESTS=OFF)
    if ! { cmake -S "$repo" -B "$tls_build" "${configure[@]}" &&
        cmake --build "$tls_build" -j"$(nproc)" --target "${tls_programs[@]##*/}"; } \
        >"$scratch/build-tls.log" 2>&1; then
        tail -n 30 "$scratch/build-tls.log" >&2
        note "the POP3S build failed; scripts/deps.sh bench installs what the benchmarks need"
        exit 1
    fi
fi
[ -n "$tls_build" ] || tls_programs=()
for program in "${programs[@]/#/$build/}" "$brevikon" "${tls_programs[@]/#/$tls_build/}"; do
    [ -x "$program" ] || { note "$program is not built" && exit 1; }
done

version() { dpkg-query -W -f '${Version}' "$1" 2>/dev/null || echo unknown; }
{
    echo "date=$(date -u '+%Y-%m-%d')"
    echo "nproc=$(nproc)"
    echo "cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)"
    echo "arch=$(uname -m)"
    echo "kernel=$(uname -r)"
    echo "dovecot=$(PATH=$PATH:/usr/sbin dovecot --version | cut -d' ' -f1)"
    echo "python=$("$python" -c 'import platform; print(platform.python_version())')"
    echo "zenity=$(version zenity)"
    echo "yad=$(version yad)"
    echo "openbox=$(version openbox)"
    echo "mpop=$(version mpop)"
    echo "wxwidgets=$(version libwxgtk3.2-1)"
    [ -z "$tls_build" ] || echo "gnutls=$(version libgnutls30)"
    echo "build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$build/CMakeCache.txt")"
    echo "commit=$(git -C "$repo" describe --always --dirty 2>/dev/null || true)"
    [ "$brevikon" = "$build/brevikon" ] || echo "brevikon=$brevikon"
    echo "wait_s=$wait_s"
    echo "flood_lines=$flood_lines"
    echo "silent_after_ms=$silent_after_ms"
    echo "silent_window_s=$silent_window_s"
    echo "settle_ms=$settle_ms"
} >"$samples/machine.txt"

# --- 1: the reply wait, in the background -------------------------------------------------------

note "1: one ${wait_s}-second reply wait against a silent peer (in the background)"
"$build/bench/silent_wait" "$wait_s" >"$samples/wait.txt" &
wait_pid=$!

# --- 2: the log-in exchange ---------------------------------------------------------------------

export POP3_BENCH_USER=bench@example.org
POP3_BENCH_PASSWORD=$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')
export POP3_BENCH_PASSWORD
# The password goes in on standard input, not on a command line.
port=$("$repo/scripts/pop3-sandbox.sh" start "$scratch/dovecot" --users-stdin --owner $$ \
    <<<"$POP3_BENCH_USER:$POP3_BENCH_PASSWORD")
# With TLS a second Dovecot, with the same account, speaks POP3S with the test root's certificate.
tls_server=''
if [ -n "$tls_build" ]; then
    tls_port=$("$repo/scripts/pop3-sandbox.sh" start "$scratch/dovecot-tls" --users-stdin \
        --owner $$ --tls-cert "$BREVIKON_TEST_PKI/server.pem" \
        --tls-key "$BREVIKON_TEST_PKI/server-key.pem" --pop3s \
        <<<"$POP3_BENCH_USER:$POP3_BENCH_PASSWORD")
    tls_server=$tls_host:$tls_port
fi

exchange() { # client count
    case $1 in
    poplib) "$python" "$repo/bench/pop3_exchange_poplib.py" 127.0.0.1 "$port" "$2" ;;
    *) "$build/bench/pop3_exchange" "$1" 127.0.0.1 "$port" "$2" ;;
    esac
}

clients=(ours poplib raw)
note "2: $exchanges log-in exchanges each against Dovecot on port $port, in batches of $batch"
for ((done_rounds = 0, b = 0; done_rounds < exchanges; done_rounds += batch, b++)); do
    count=$((exchanges - done_rounds < batch ? exchanges - done_rounds : batch))
    for ((k = 0; k < ${#clients[@]}; k++)); do
        client=${clients[(b + k) % ${#clients[@]}]}
        exchange "$client" "$count" >>"$samples/exchange-$client.txt"
    done
done

# --- 3 to 7: the whole programs on one display ----------------------------------------------------

last_step=5
[ -z "$tls_build" ] || last_step=7
note "3-$last_step: $rounds rounds of start-ups and log-ins ($silent_rounds with the silent wait) on one display"
# From a copy: bash reads a script as it goes, and the run takes minutes.
cp -- "$repo/tests/support/desktop-session.sh" "$scratch/desktop-session.sh"
if ! bash "$scratch/desktop-session.sh" bash "$repo/bench/run-comparisons.sh" \
    __desktop_rounds "$build" "$brevikon" "$samples" "$scratch" "$rounds" "$silent_rounds" \
    "$settle_ms" "127.0.0.1:$port" "$tls_build" "$tls_server" 3>&2 2>>"$samples/desktop.log"; then
    note "a round failed:"
    tail -n 20 "$samples/desktop.log" >&2
    exit 1
fi
"$repo/scripts/pop3-sandbox.sh" stop "$scratch/dovecot"
[ -z "$tls_build" ] || "$repo/scripts/pop3-sandbox.sh" stop "$scratch/dovecot-tls"

note "waiting for the reply wait of step 1 to end"
wait "$wait_pid" || { note "the reply wait failed: $(cat "$samples/wait.txt")" && exit 1; }
wait_pid=''

"$python" "$repo/bench/comparison_table.py" "$samples" | tee "$samples/table.md"
