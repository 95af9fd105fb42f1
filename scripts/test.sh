#!/usr/bin/env bash
# Installs what is missing, builds Brevikon with its tests and runs the whole test suite.
# Every server and session the tests need (Dovecot, Xvfb, D-Bus, the keyring) is started by the
# tests themselves. Usage: scripts/test.sh [build directory]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}

"$top/scripts/deps.sh" test
cmake -S "$top" -B "$build" -DBREVIKON_TESTS=ON -DBREVIKON_BENCH=ON
cmake --build "$build" -j"$(nproc)"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
