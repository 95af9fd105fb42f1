#!/usr/bin/env bash
# Builds wxWidgets for MSW (static, core and base only) from Debian's own wxwidgets3.2 source
# package with Debian's MinGW-w64, for the Windows build of Brevikon. The result is kept outside
# the checkout, keyed by the source version and everything that shapes the build (options,
# compiler), so only the first run pays; later runs find it and end at once.
#
#   scripts/build-wxmsw.sh        builds if needed, then prints the prefix
#
# The prefix is $cache/wxmsw-<version>-<key>, with $cache = $BREVIKON_CACHE, else
# $XDG_CACHE_HOME/brevikon, else ~/.cache/brevikon; $cache/wxmsw points to the newest one, and
# that is where the Windows toolchain file (cmake/mingw-w64.cmake) looks. BREVIKON_JOBS sets the
# parallel jobs (default: the number of processors).
set -euo pipefail

cache=${BREVIKON_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/brevikon}
jobs=${BREVIKON_JOBS:-$(nproc)}
host=x86_64-w64-mingw32
cc=$host-gcc-posix
cxx=$host-g++-posix

# Only what the program uses: the toolkit's core and base. The source package has no bundled
# libpng, libjpeg, libtiff or expat; the SVG bitmaps need libpng. zlib is MinGW's own from Debian.
options=("--host=$host" --build=x86_64-linux-gnu --disable-shared
         --without-libpng --without-libjpeg --without-libtiff --without-expat --disable-svg
         --disable-xrc --disable-html --disable-richtext --disable-stc --disable-aui
         --disable-propgrid --disable-ribbon --disable-webview --disable-mediactrl
         --with-zlib=sys --without-opengl)
flags="-O2"

# The same version as the Linux build's wxWidgets, where apt offers its source.
version=$(dpkg-query -W -f='${Version}' libwxbase3.2-1 2>/dev/null || true)
if [ -z "$version" ] || ! apt-cache showsrc "wxwidgets3.2" | grep -qx "Version: $version"; then
    version=$(apt-cache showsrc wxwidgets3.2 | awk '$1 == "Version:" { print $2; exit }')
fi
[ -n "$version" ] || { echo "build-wxmsw.sh: apt knows no source of wxwidgets3.2 (scripts/deps.sh windows adds it)" >&2; exit 1; }

key=$( { echo "${options[*]}"; echo "$flags"; "$cxx" --version | head -1; } | sha256sum | cut -c1-12)
prefix=$cache/wxmsw-${version//[^A-Za-z0-9.+-]/_}-$key

mkdir -p "$cache"
exec 9>"$cache/wxmsw.lock"
flock 9
if [ -x "$prefix/bin/wx-config" ]; then
    ln -sfn "$(basename "$prefix")" "$cache/wxmsw"
    echo "$prefix"
    exit 0
fi

work=$(mktemp -d "$cache/wxmsw-build.XXXXXX")
trap 'rm -rf "$work"' EXIT
started=$SECONDS
echo "build-wxmsw.sh: building wxMSW $version into $prefix ($jobs jobs)" >&2
(cd "$work" && apt-get source -q "wxwidgets3.2=$version") >&2
src=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'wxwidgets3.2-*' | head -1)
mkdir "$work/build"
(
    cd "$work/build"
    "$src/configure" "${options[@]}" --prefix="$prefix" CC="$cc" CXX="$cxx" \
        CFLAGS="$flags" CXXFLAGS="$flags" >configure.log 2>&1 || { tail -40 configure.log; exit 1; }
    make -j"$jobs" >make.log 2>&1 || { tail -60 make.log; exit 1; }
    make install DESTDIR="$work/stage" >install.log 2>&1 || { tail -40 install.log; exit 1; }
) >&2
# Staged first, then moved into place whole: an interrupted build leaves no half prefix.
rm -rf "$prefix"
mv "$work/stage$prefix" "$prefix"
ln -sfn "$(basename "$prefix")" "$cache/wxmsw"
echo "build-wxmsw.sh: done in $((SECONDS - started)) s" >&2
echo "$prefix"
