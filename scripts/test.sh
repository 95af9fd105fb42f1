#!/usr/bin/env bash
# Installs what is missing, builds Brevikon with its tests and runs the whole test suite, and the
# TLS tests in a build for each TLS mode; then the same for the Windows build, cross-built with
# MinGW-w64 into <build directory>-windows and tested under Wine (BREVIKON_WINDOWS=0 leaves it
# out). Every server and session the tests need (Dovecot, Xvfb, D-Bus, the keyring, Wine's
# prefix) is started by the tests themselves.
# Usage: scripts/test.sh [build directory]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}

"$top/scripts/deps.sh" test
cmake -S "$top" -B "$build" -DBREVIKON_TESTS=ON -DBREVIKON_BENCH=ON
cmake --build "$build" -j"$(nproc)"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"

# The builds with TLS, one per mode (<build directory>-pop3s, -stls): the tests labelled tls, which
# log in over TLS against scripted peers and Dovecot, with a test CA of their own in the trust.
for tls in pop3s stls; do
    cmake -S "$top" -B "$build-$tls" -DBREVIKON_TESTS=ON -DBREVIKON_TLS=$tls
    cmake --build "$build-$tls" -j"$(nproc)"
    ctest --test-dir "$build-$tls" --output-on-failure -j"$(nproc)" -L tls
done

[ "${BREVIKON_WINDOWS:-1}" != 0 ] || exit 0
"$top/scripts/deps.sh" windows
cmake -S "$top" --preset windows -B "$build-windows" -DBREVIKON_LINUX_PROGRAM="$build/brevikon"
cmake --build "$build-windows" -j"$(nproc)"
ctest --test-dir "$build-windows" --output-on-failure -j"$(nproc)"
