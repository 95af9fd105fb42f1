#!/usr/bin/env bash
# Builds the Debian package from the finished build with cpack, in a fresh <out dir>, under a
# strict umask: the modes in the package must not depend on the shell of whoever builds it.
# Usage: build-deb.sh <cpack> <build dir> <out dir>; leaves exactly one .deb in <out dir>.
set -euo pipefail
cpack=$1 build=$2 out=$3

rm -rf "$out"
mkdir -p "$out"
umask 077
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$out"
debs=("$out"/*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
    echo "FAIL: cpack left ${#debs[@]} packages: ${debs[*]}" >&2
    exit 1
fi
