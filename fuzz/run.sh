#!/usr/bin/env bash
# Runs one fuzz target for a set time and reports how many inputs it ran and what it found.
#
#   fuzz/run.sh <target> <seconds> [workers]
#
# <target> is connection_fuzz or settings_reader_fuzz; [workers] (default 4) fuzzers run side by
# side on a shared corpus, each for <seconds>. The fuzzers come from the build directory
# $BUILD (default build-fuzz), made with
#
#   cmake --preset fuzz && cmake --build --preset fuzz --target <target>
#
# The work directory $WORK (default /dev/shm/brevikon-fuzz/<target>, or below $TMPDIR where
# there is no /dev/shm) keeps the grown corpus from run to run, the logs and the inputs that
# broke something (artifacts/). The committed seeds in fuzz/corpus/<target>/ are read, never
# written; add a crasher there once it is fixed, so that its replay guards the fix.
set -euo pipefail

usage() {
    echo "usage: $0 connection_fuzz|settings_reader_fuzz <seconds> [workers]" >&2
    exit 2
}
[ $# -ge 2 ] || usage
target=$1 seconds=$2 workers=${3:-4}
case "$target" in connection_fuzz | settings_reader_fuzz) ;; *) usage ;; esac
[[ "$seconds" =~ ^[0-9]+$ && "$workers" =~ ^[1-9][0-9]*$ ]] || usage

top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$top/build-fuzz}
fuzzer=$(find "$build" -type f -name "$target" -perm -u+x | head -n1)
if [ -z "$fuzzer" ]; then
    echo "no $target in $build; build it with:" >&2
    echo "  cmake --preset fuzz && cmake --build --preset fuzz --target $target" >&2
    exit 1
fi
scratch=/dev/shm
[ -d "$scratch" ] && [ -w "$scratch" ] || scratch=${TMPDIR:-/tmp}
work=${WORK:-$scratch/brevikon-fuzz/$target}
mkdir -p "$work/corpus" "$work/artifacts" "$work/tmp"
rm -f "$work"/fuzz-*.log

cd "$work"
touch .started
# TMPDIR: the settings target makes its private home there, one per fuzzer process.
# Slow inputs get less time than fast ones (the line transport's cost grows with the number of
# lines in its area).
TMPDIR="$work/tmp" "$fuzzer" -jobs="$workers" -workers="$workers" -max_total_time="$seconds" \
    -print_final_stats=1 -timeout=30 -rss_limit_mb=4096 -entropic_scale_per_exec_time=1 \
    -artifact_prefix="$work/artifacts/" "$work/corpus" "$top/fuzz/corpus/$target" \
    >"$work/run.log" 2>&1 || true
rm -rf "$work/tmp"

executed=$(cat fuzz-*.log | sed -n 's/^stat::number_of_executed_units: *//p' |
    awk '{ total += $1 } END { print total + 0 }')
finished=$(grep -l '^stat::number_of_executed_units' fuzz-*.log | wc -l)
echo "$target: $executed inputs run by $finished of $workers fuzzers in ${seconds} s each"
echo "corpus: $(find "$work/corpus" -type f | wc -l) inputs in $work/corpus"
broken=$(grep -h -E 'invariant broken|ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error' \
    fuzz-*.log | sort | uniq -c || true)
found=$(find "$work/artifacts" -type f -newer .started)
if [ -n "$broken" ] || [ -n "$found" ]; then
    echo "findings (logs: $work/fuzz-*.log):"
    [ -z "$broken" ] || echo "$broken"
    [ -z "$found" ] || echo "$found"
    exit 1
fi
echo "no findings"
