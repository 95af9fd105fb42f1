#!/usr/bin/env bash
# Checks the trees that stage-install.sh left: the program's files and nothing else, each with its
# mode; a program that finds its libraries the system's way; the icons as drawn; a desktop entry
# whose command and icon are there; and a component that holds all the build installs.
# Usage: check-tree.sh <out dir> <icon source dir> <app id>
set -euo pipefail
out=$1 icons=$2 app=$3
root=$out/component
status=0
fail() {
    echo "FAIL: $*" >&2
    status=1
}

# The command and the program that it starts for the dialog.
programs=(usr/bin/brevikon usr/libexec/brevikon/brevikon-dialog)
data=(
    "usr/share/applications/$app.desktop"
    "usr/share/metainfo/$app.metainfo.xml"
    "usr/share/man/man1/brevikon.1.gz"
    "usr/share/icons/hicolor/scalable/apps/$app.svg"
    usr/share/doc/brevikon/copyright
    usr/share/doc/brevikon/changelog.gz
    usr/lib/systemd/user/brevikon-login.service
    usr/lib/systemd/user/brevikon-login.timer
)
for size in 16 24 32 48 64 128 256; do
    data+=("usr/share/icons/hicolor/${size}x$size/apps/$app.png")
done

if ! diff <(printf '%s\n' "${programs[@]}" "${data[@]}" | sort) \
    <(cd "$root" && find . ! -type d | sed 's|^\./||' | sort); then
    fail "the installed files (>) are not the program's files (<)"
fi

regular() { [ -f "$1" ] && [ ! -L "$1" ]; }
for program in "${programs[@]}"; do
    regular "$root/$program" || fail "$program is not a regular file"
    mode=$(stat -c %a "$root/$program")
    [ "$mode" = 755 ] || fail "$program has mode $mode"
    magic=$(head -c 4 "$root/$program" | od -An -c | tr -d ' ')
    [ "$magic" = 177ELF ] || fail "$program is no ELF file"
    # The build tree's library path must not travel with the installed program.
    if readelf -d "$root/$program" | grep -E 'RPATH|RUNPATH'; then
        fail "$program carries a library search path"
    fi
done
# The command loads no window library: --help, --version and --batch run without one. It asks the
# keyring itself, with libsecret; for the dialog it starts the installed program with the
# windows, which, without a display, says so.
needed=$(readelf -d "$root/usr/bin/brevikon" | grep NEEDED)
if grep -E 'libwx|libgtk|libgdk|libX11' <<<"$needed"; then
    fail "usr/bin/brevikon loads a window library"
fi
grep -q 'libsecret' <<<"$needed" || fail "usr/bin/brevikon does not link libsecret"
home=$(mktemp -d)
said=$(env -u XDG_CONFIG_HOME -u DBUS_SESSION_BUS_ADDRESS HOME="$home" \
    "$root/usr/bin/brevikon" --batch 2>&1 </dev/null || true)
grep -q "no settings file" <<<"$said" || fail "usr/bin/brevikon --batch did not look for settings: $said"
# A password sealed with a key from the keyring (48 bytes: nonce, tag and 8 bytes), and no session
# bus: there is no keyring to ask, so there is no password.
mkdir -p "$home/.config/brevikon"
printf '1\r\nkunde@veldra.example\r\nk1:%s\r\n' "$(printf 'A%.0s' {1..64})" \
    >"$home/.config/brevikon/pop3mail.ini"
chmod -R go-rwx "$home"
said=$(env -u XDG_CONFIG_HOME DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent HOME="$home" \
    "$root/usr/bin/brevikon" --batch 2>&1 </dev/null || true)
grep -q "no saved password" <<<"$said" ||
    fail "usr/bin/brevikon --batch used a password the keyring did not give: $said"
rm -rf -- "$home"
said=$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/brevikon" 2>&1 </dev/null || true)
grep -q "no graphical display" <<<"$said" || fail "usr/bin/brevikon started no dialog program: $said"
for file in "${data[@]}"; do
    regular "$root/$file" || continue
    mode=$(stat -c %a "$root/$file")
    [ "$mode" = 644 ] || fail "$file has mode $mode"
done

# The icons are the pictures as drawn, byte for byte, each under the app id.
while read -r icon; do
    installed_icon=$(dirname "$icon")/$app.${icon##*.}
    cmp -s "$icons/$icon" "$root/usr/share/icons/$installed_icon" ||
        fail "icon $installed_icon differs from its source $icon"
done < <(cd "$icons" && find hicolor -type f)

# What the desktop entry names is installed.
entry=$root/usr/share/applications/$app.desktop
exec_cmd=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
icon_name=$(sed -n 's/^Icon=//p' "$entry")
[ -x "$root/usr/bin/$exec_cmd" ] || fail "Exec=$exec_cmd is not in usr/bin"
for icon in scalable/apps/$icon_name.svg 48x48/apps/$icon_name.png; do
    [ -f "$root/usr/share/icons/hicolor/$icon" ] || fail "Icon=$icon_name has no $icon"
done

# Each file of the system that the manual page's FILES names ("/usr/dir/a, b" names two) is
# installed.
named=0
while read -r -a words; do
    dir=${words[0]%/*}
    for name in "${words[0]##*/}" "${words[@]:1}"; do
        named=$((named + 1))
        [ -e "$root$dir/$name" ] || fail "the manual page names $dir/$name, which is not installed"
    done
done < <(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$root/usr/share/man/man1/brevikon.1.gz" |
    sed -n '/^FILES$/,/^[A-Z]/s|^ *\(/usr/.*\)$|\1|p' | tr -d ',')
[ "$named" -gt 0 ] || fail "the manual page's FILES names no file under /usr"

# An install rule outside the component would be missing from the package.
diff -r "$root" "$out/all" || fail "the whole installation (all) differs from the component"

exit $status
