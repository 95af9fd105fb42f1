#!/usr/bin/env bash
# Installs the Debian packages that building, running the demo or testing Brevikon needs and that
# are not installed yet. Usage: scripts/deps.sh build|demo|test|bench|windows
# `windows` also builds wxWidgets for MSW from Debian's source (scripts/build-wxmsw.sh), once.
set -euo pipefail

# Each name is a package of Debian 12 and of Debian 13 alike (pkgconf, say: pkg-config is only a
# transitional name for it on both). librsvg2-common: GTK draws the check box's mark from an SVG
# picture; without the SVG loader it warns and leaves the mark out.
build=(cmake make g++ pkgconf libwxgtk3.2-dev libgtk-3-dev libsecret-1-dev libsodium-dev
       librsvg2-common)
demo=(dovecot-pop3d gnome-keyring)
# libgnutls28-dev: the test run also builds the program with TLS. gnutls-bin: certtool makes the
# tests' own certificates, gnutls-cli and gnutls-serv speak TLS with them, as does openssl
# s_client; ca-certificates: the system's trust, which the tests' trust copies and adds its own
# root to.
test=(libgtest-dev libgmock-dev libbenchmark-dev libgnutls28-dev dovecot-pop3d xvfb xauth x11-apps
      imagemagick dbus dbus-x11 gnome-keyring desktop-file-utils appstream clang-format python3
      dpkg-dev file man-db lintian x11-utils xdotool libx11-dev openbox weston at-spi2-core
      gir1.2-atspi-2.0 python3-gi shellcheck gnutls-bin ca-certificates openssl)
# mpop: a POP3 client of its own that brevikon --batch is measured against.
bench=(zenity yad openbox xdotool x11-utils libx11-dev libxtst-dev mpop libsecret-tools)
# The Windows build: Debian's MinGW-w64, zlib for it, GoogleTest's sources, what fetches and
# unpacks Debian's wxWidgets source, NSIS for the installer, wixl and msitools for the MSI,
# osslsigncode for the signatures (and openssl for the tests' certificates), and Wine with a
# display and Dovecot (and the tests' own certificates) to run the tests under.
windows=(cmake make g++-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev googletest
         dpkg-dev nsis wixl msitools osslsigncode openssl wine wine64 python3-pefile xvfb xauth
         xdotool x11-utils imagemagick dovecot-pop3d python3 gnutls-bin ca-certificates)

case "${1:-build}" in
build) wanted=("${build[@]}") ;;
demo) wanted=("${build[@]}" "${demo[@]}") ;;
test) wanted=("${build[@]}" "${test[@]}") ;;
bench) wanted=("${build[@]}" "${test[@]}" "${bench[@]}") ;;
windows) wanted=("${windows[@]}") ;;
*) echo "usage: $0 build|demo|test|bench|windows" >&2; exit 2 ;;
esac

missing=()
for pkg in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)

# apt-get, waiting for a package manager that is busy elsewhere (another apt run, an unattended
# upgrade) instead of failing at once. Installing Dovecot must not start the system's own
# server: the tests and the demo run a private one on loopback. apt-get's output goes to our
# standard error as it comes, through the descriptor we have: opening /dev/stderr anew would
# truncate a log file that standard error is redirected to.
readonly lock_wait=600 # seconds
apt_log=$(mktemp)
trap 'rm -f "$apt_log"' EXIT
apt_get() {
    local deadline=$((SECONDS + lock_wait)) status
    while :; do
        status=0
        "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive RUNLEVEL=1 \
            apt-get -o DPkg::Lock::Timeout="$lock_wait" "$@" 2>&1 | tee "$apt_log" >&2 || status=$?
        if [ "$status" -eq 0 ] || ! grep -q 'Could not get lock\|Unable to lock' "$apt_log" ||
            [ "$SECONDS" -ge "$deadline" ]; then
            return "$status"
        fi
        echo "deps.sh: the package manager is busy; waiting" >&2
        sleep 5
    done
}

# The Windows build takes wxWidgets from Debian's own source package, from the archive that apt
# already takes the binary packages from: where apt knows no source for it yet, a deb-src line
# for that archive is added in a file of our own. The archive is the one of a binary package
# built from that source under the same name on Debian 12 and 13 (the libraries themselves are
# libwxbase3.2-1 on Debian 12 but libwxbase3.2-1t64 on Debian 13).
src_list=/etc/apt/sources.list.d/brevikon-deb-src.list
if [ "${1:-build}" = windows ] && ! apt-cache showsrc wxwidgets3.2 2>/dev/null | grep -q '^Package:'; then
    archive=$(apt-cache policy libwxgtk3.2-dev |
        awk '$1 ~ /^[0-9]+$/ && $2 ~ /^https?:/ && $3 ~ /\// { print $2, $3; exit }')
    [ -n "$archive" ] || { echo "deps.sh: no archive offers wxwidgets3.2" >&2; exit 1; }
    read -r uri dist <<<"$archive"
    echo "Adding deb-src $uri ${dist%%/*} ${dist#*/} to $src_list"
    echo "deb-src $uri ${dist%%/*} ${dist#*/}" | "${sudo[@]}" tee "$src_list" >/dev/null
    apt_get update -q
elif [ ${#missing[@]} -gt 0 ]; then
    apt_get update -q
fi
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    apt_get install -y -q --no-install-recommends "${missing[@]}"
fi
if [ "${1:-build}" = windows ]; then
    "$(dirname "$0")/build-wxmsw.sh"
fi
