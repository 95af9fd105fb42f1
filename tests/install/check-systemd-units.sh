#!/usr/bin/env bash
# The installed systemd user units of the batch log-in, as systemd itself reads them:
# `systemd-analyze verify` finds no fault in the service or its timer. The service names the
# program without a directory, as systemd finds it wherever it is installed; for the check it is
# pointed at the installed tree's program, and the manual page its documentation names is looked
# up there too. Exit 77 (skipped) where systemd is not installed.
#   check-systemd-units.sh <installed usr tree>
set -euo pipefail
usr=$1
units=$usr/lib/systemd/user
command -v systemd-analyze >/dev/null || { echo "SKIP: systemd-analyze is not installed"; exit 77; }

for unit in brevikon-login.service brevikon-login.timer; do
    [ -f "$units/$unit" ] || { echo "FAIL: $units/$unit is not installed"; exit 1; }
done
grep -qx 'ExecStart=brevikon --batch' "$units/brevikon-login.service" ||
    { echo "FAIL: the service does not run brevikon --batch"; exit 1; }
grep -q '^WantedBy=timers.target$' "$units/brevikon-login.timer" ||
    { echo "FAIL: the timer is not wanted by timers.target"; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -m 700 "$scratch/run"
sed "s|^ExecStart=brevikon |ExecStart=$usr/bin/brevikon |" "$units/brevikon-login.service" \
    >"$scratch/brevikon-login.service"
cp "$units/brevikon-login.timer" "$scratch/"
out=$(cd "$scratch" && MANPATH=$usr/share/man XDG_RUNTIME_DIR=$scratch/run \
    systemd-analyze verify brevikon-login.timer brevikon-login.service 2>&1) || status=$?
if [ "${status:-0}" -ne 0 ] || [ -n "$out" ]; then
    echo "FAIL: systemd-analyze verify (exit ${status:-0}):"
    echo "$out"
    exit 1
fi
echo "PASS: both units verify"
