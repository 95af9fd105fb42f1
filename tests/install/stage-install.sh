#!/usr/bin/env bash
# Installs the finished build the way a packager does, `cmake --install --prefix /usr` into a
# fresh DESTDIR: the component "brevikon" alone into <out>/component, and everything the build
# installs into <out>/all. Usage: stage-install.sh <cmake> <build dir> <out dir>
set -euo pipefail
cmake=$1 build=$2 out=$3

rm -rf "$out"
DESTDIR="$out/component" "$cmake" --install "$build" --prefix /usr --component brevikon
DESTDIR="$out/all" "$cmake" --install "$build" --prefix /usr
