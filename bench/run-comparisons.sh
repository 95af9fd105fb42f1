#!/usr/bin/env bash
# Measures Brevikon side by side with other programs that do the same job, interleaved in one run,
# and prints a markdown table of medians and ratios with the date and the machine's core count.
#
#   bench/run-comparisons.sh [--build-dir DIR] [--no-build] [--rounds N] [--batch N]
#                            [--ui-rounds N] [--wait S] [--settle MS] [--samples DIR]
#
#   1. CPU time of one reply wait of S seconds (default 20, the log-in's own) against a peer that
#      never answers: bench/silent_wait, measured with getrusage. It runs once, in the background,
#      while the other two comparisons go on (it sleeps, so it disturbs them not).
#   2. The log-in exchange (greeting, USER, PASS, QUIT) against a private Dovecot on loopback:
#      CPop3Connection (bench/pop3_exchange ours), Python's poplib (pop3_exchange_poplib.py) and a
#      minimal blocking raw-socket client (pop3_exchange raw). Each program is started once per
#      batch of N exchanges (default 10), makes one unmeasured warm-up exchange and times each of
#      the others in-process, so no side pays for a process start. The batches rotate the order of
#      the three until each has made --rounds timed exchanges (default 200).
#   3. Start-up to the mapped dialog and resident memory with it open (VmRSS, --settle ms after
#      the map, default 500): brevikon against zenity --password, each started by
#      bench/window_start on a private Xvfb display (tests/support/desktop-session.sh, scratch
#      HOME), alternating, --ui-rounds each (default 15) after one unmeasured round of both.
#
# The programs are built in DIR (default <repo>/build-bench, configured with the tests off where
# it is new); --no-build takes them as they are in DIR (the commit in the table is then the
# tree's, which DIR need not have been built from). The samples and the table (table.md) go
# to --samples DIR if given, else to a scratch directory that is removed at the end.
# Needs: Dovecot (dovecot-pop3d), python3, Xvfb, dbus, gnome-keyring, zenity, cmake.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)
readonly zenity_title="zenity password"

# --- step 3, inside the private desktop session ------------------------------------------------

window_rounds() { # build samples rounds settle_ms
    local build=$1 samples=$2 rounds=$3 settle=$4 round k program line
    local -a programs=(brevikon zenity) command
    # Nothing listens on the discard port; the dialog is never confirmed, so it never connects.
    export BREVIKON_SERVER=127.0.0.1:9
    for ((round = 0; round <= rounds; round++)); do
        for ((k = 0; k < 2; k++)); do
            program=${programs[(round + k) % 2]}
            if [ "$program" = brevikon ]; then
                command=("VELDRA Brevikon" "$settle" 30 "$build/brevikon")
            else
                command=("$zenity_title" "$settle" 30 zenity --password "--title=$zenity_title")
            fi
            line=$("$build/bench/window_start" "${command[@]}" 2>>"$samples/window.log")
            # Round 0 fills the caches (files, fonts) for both and is not counted.
            if [ "$round" -gt 0 ]; then echo "$line" >>"$samples/window-$program.txt"; fi
        done
    done
}

if [ "${1:-}" = __window_rounds ]; then
    shift
    window_rounds "$@"
    exit 0
fi

# --- options ------------------------------------------------------------------------------------

build=$repo/build-bench build_programs=1 samples=''
rounds=200 batch=10 ui_rounds=15 wait_s=20 settle_ms=500
python=${PYTHON:-python3}
usage() {
    sed -n '5,6s/^# \{0,1\}//p' "$0" >&2
    exit 2
}
number() {
    [[ $2 =~ ^[1-9][0-9]*$ ]] || { echo "run-comparisons: $1 wants a number" >&2 && exit 2; }
}
while [ $# -gt 0 ]; do
    [ $# -ge 2 ] || [ "$1" = --no-build ] || usage
    case $1 in
    --build-dir) build=$2 ;;
    --samples) samples=$2 ;;
    --rounds) number "$1" "$2" && rounds=$2 ;;
    --batch) number "$1" "$2" && batch=$2 ;;
    --ui-rounds) number "$1" "$2" && ui_rounds=$2 ;;
    --wait) number "$1" "$2" && wait_s=$2 ;;
    --settle) number "$1" "$2" && settle_ms=$2 ;;
    --no-build) build_programs='' && shift && continue ;;
    *) usage ;;
    esac
    shift 2
done
build=$(realpath -m -- "$build")
for tool in dovecot "$python" Xvfb dbus-run-session gnome-keyring-daemon zenity cmake; do
    command -v "$tool" >/dev/null || PATH=$PATH:/usr/sbin command -v "$tool" >/dev/null ||
        { echo "run-comparisons: $tool is not installed" >&2 && exit 1; }
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/brevikon-bench.XXXXXX")
chmod 755 "$scratch" # Dovecot's own users must reach the sandbox inside it
wait_pid=''
cleanup() {
    local status=$?
    if [ -n "$wait_pid" ]; then kill "$wait_pid" 2>/dev/null || true; fi
    "$repo/scripts/pop3-sandbox.sh" stop "$scratch/dovecot" || true
    rm -rf -- "$scratch"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP
note() { printf 'run-comparisons: %s\n' "$*" >&2; }

samples=${samples:-$scratch/samples}
mkdir -p -- "$samples"
samples=$(cd -- "$samples" && pwd -P)
rm -f -- "$samples"/{wait,machine,exchange-*,window-*}.txt "$samples"/{window.log,table.md}

# --- build --------------------------------------------------------------------------------------

programs=(brevikon bench/silent_wait bench/pop3_exchange bench/window_start)
if [ -n "$build_programs" ]; then
    note "building in $build"
    configure=(-DBREVIKON_BENCH=ON)
    [ -f "$build/CMakeCache.txt" ] || configure+=(-DBREVIKON_TESTS=OFF)
    if ! { cmake -S "$repo" -B "$build" "${configure[@]}" &&
        cmake --build "$build" -j"$(nproc)" --target "${programs[@]##*/}"; } \
        >"$scratch/build.log" 2>&1; then
        tail -n 30 "$scratch/build.log" >&2
        exit 1
    fi
fi
for program in "${programs[@]}"; do
    [ -x "$build/$program" ] || { note "$build/$program is not built" && exit 1; }
done

{
    echo "date=$(date -u '+%Y-%m-%d')"
    echo "nproc=$(nproc)"
    echo "cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)"
    echo "arch=$(uname -m)"
    echo "kernel=$(uname -r)"
    echo "dovecot=$(PATH=$PATH:/usr/sbin dovecot --version | cut -d' ' -f1)"
    echo "python=$("$python" -c 'import platform; print(platform.python_version())')"
    echo "zenity=$(dpkg-query -W -f '${Version}' zenity 2>/dev/null || echo unknown)"
    echo "build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$build/CMakeCache.txt")"
    echo "commit=$(git -C "$repo" describe --always --dirty 2>/dev/null || true)"
    echo "wait_s=$wait_s"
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

exchange() { # client count
    case $1 in
    poplib) "$python" "$repo/bench/pop3_exchange_poplib.py" 127.0.0.1 "$port" "$2" ;;
    *) "$build/bench/pop3_exchange" "$1" 127.0.0.1 "$port" "$2" ;;
    esac
}

clients=(ours poplib raw)
note "2: $rounds log-in exchanges each against Dovecot on port $port, in batches of $batch"
for ((done_rounds = 0, b = 0; done_rounds < rounds; done_rounds += batch, b++)); do
    count=$((rounds - done_rounds < batch ? rounds - done_rounds : batch))
    for ((k = 0; k < ${#clients[@]}; k++)); do
        client=${clients[(b + k) % ${#clients[@]}]}
        exchange "$client" "$count" >>"$samples/exchange-$client.txt"
    done
done
"$repo/scripts/pop3-sandbox.sh" stop "$scratch/dovecot"

# --- 3: start-up and memory under Xvfb ----------------------------------------------------------

note "3: start-up and memory, $ui_rounds rounds each, on a private X display"
if ! "$repo/tests/support/desktop-session.sh" bash "$repo/bench/run-comparisons.sh" \
    __window_rounds "$build" "$samples" "$ui_rounds" "$settle_ms" 2>>"$samples/window.log"; then
    note "a start-up round failed:"
    tail -n 20 "$samples/window.log" >&2
    exit 1
fi

note "waiting for the reply wait of step 1 to end"
wait "$wait_pid" || { note "the reply wait failed: $(cat "$samples/wait.txt")" && exit 1; }
wait_pid=''

"$python" "$repo/bench/comparison_table.py" "$samples" | tee "$samples/table.md"
