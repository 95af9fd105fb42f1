#!/usr/bin/env bash
# Checks the package that build-deb.sh left in <out dir>.
#   check-deb.sh metadata <out dir> <version> <built program> [TLS mode]
#     the file name and the control fields, and a Depends that names the package of every library
#     the program is linked against, each with the version its symbols need, and that this system
#     fulfils: the package installs on the release it was built on
#   check-deb.sh contents <out dir> <installed tree>
#     the files of `cmake --install --component brevikon`, owned by root, with modes for all to
#     read, the same bytes, and the program stripped
set -euo pipefail
status=0
fail() {
    echo "FAIL: $*" >&2
    status=1
}

metadata() {
    local out=$1 version=$2 program=$3 tls=${4:-none}
    local arch deb
    arch=$(dpkg --print-architecture)
    deb=$out/brevikon_${version}_$arch.deb
    [ -f "$deb" ] || { fail "no $deb, but:" "$out"/*.deb; return; }
    local -A want=(
        [Package]=brevikon
        [Version]=$version
        [Architecture]=$arch
        [Maintainer]="Brevikon developers <dev@brevikon.invalid>"
        [Section]=mail
        [Priority]=optional
    )
    local field value
    for field in "${!want[@]}"; do
        value=$(dpkg-deb -f "$deb" "$field")
        [ "$value" = "${want[$field]}" ] || fail "$field is \"$value\", not \"${want[$field]}\""
    done
    local description
    description=$(dpkg-deb -f "$deb" Description)
    [ -n "$(head -n 1 <<<"$description")" ] || fail "the description has no synopsis"
    [ "$(wc -l <<<"$description")" -gt 1 ] || fail "the description has no long text"
    if awk 'length > 80' <<<"$description" | grep .; then
        fail "description lines longer than 80 characters"
    fi

    # Depends, one "name (>= version)" per entry.
    local depends
    depends=$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/^ *//')
    echo "Depends:" "${depends//$'\n'/, }"
    local name
    local libraries=('libc6' 'libstdc\+\+6' 'libwxgtk3\.2-[^ ]+' 'libsecret-1-[^ ]+' 'libsodium[^ ]+')
    # The TLS library only where the build speaks TLS: a build without it neither links nor
    # loads one.
    if [ "$tls" != none ]; then
        libraries+=('libgnutls30[^ ]*')
    elif grep -qE '^libgnutls' <<<"$depends" || readelf -d "$program" | grep -q 'libgnutls'; then
        fail "a build without TLS links GnuTLS"
    fi
    for name in "${libraries[@]}"; do
        grep -qE "^$name \(>= [^)]+\)$" <<<"$depends" || fail "Depends has no versioned $name"
    done
    # Whatever the program is linked against directly: the package that holds the library.
    local soname path package
    for soname in $(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
        path=$(ldd "$program" | awk -v so="$soname" '$1 == so { print $3 }')
        package=$(dpkg -S "$(realpath "$path")" 2>/dev/null || dpkg -S "$path") ||
            { fail "no package holds $soname ($path)"; continue; }
        package=${package%%:*}
        grep -q -e "^$package " -e "^$package\$" <<<"$depends" || fail "Depends lacks $package, which holds $soname"
    done
    # Each dependency is installed here, in the version it asks for.
    local entry op wanted have
    while read -r entry; do
        if ! [[ $entry =~ ^([^ ]+)( \(([<>=]+) ([^\)]+)\))?$ ]]; then
            fail "the dependency \"$entry\" is not of the form \"name (>= version)\""
            continue
        fi
        name=${BASH_REMATCH[1]} op=${BASH_REMATCH[3]} wanted=${BASH_REMATCH[4]}
        have=$(dpkg-query -W -f='${db:Status-Abbrev}${Version}' "$name:$arch" 2>/dev/null) || true
        if [[ $have != "ii "* ]]; then
            fail "Depends names $name, which this system does not have installed"
        elif [ -n "$op" ] && ! dpkg --compare-versions "${have#ii }" "$op" "$wanted"; then
            fail "Depends asks for $name $op $wanted; this system has ${have#ii }"
        fi
    done <<<"$depends"
}

contents() {
    local out=$1 tree=$2
    local debs=("$out"/*.deb)
    local deb=${debs[0]} listing
    # The programs, the command and the one with the windows, are executable and stripped.
    local programs='^\./usr/(bin/brevikon|libexec/brevikon/brevikon-dialog)$'
    listing=$(dpkg-deb -c "$deb")
    # Same paths as the installation: directories with a slash, files without.
    local installed
    installed=$(cd "$tree" && find . -mindepth 1 \( -type d -printf '%p/\n' -o -printf '%p\n' \))
    if ! diff <(sort <<<"$installed") <(awk '{ print $6 }' <<<"$listing" | sort); then
        fail "the package's paths (>) are not the installed ones (<)"
    fi
    awk '$2 != "root/root" { print; bad = 1 } END { exit bad }' <<<"$listing" ||
        fail "entries not owned by root"
    awk -v program="$programs" '$6 ~ /\/$/ && $1 != "drwxr-xr-x" { print; bad = 1 }
         $6 ~ program && $1 != "-rwxr-xr-x" { print; bad = 1 }
         $6 !~ /\/$/ && $6 !~ program && $1 != "-rw-r--r--" { print; bad = 1 }
         END { exit bad }' <<<"$listing" || fail "entries with the wrong mode"

    local unpacked=$out/unpacked
    rm -rf "$unpacked"
    dpkg-deb -x "$deb" "$unpacked"
    local file
    while read -r file; do
        if [[ $file =~ $programs ]]; then
            if readelf -S "$unpacked/$file" | grep -E '\.debug_|\.symtab'; then
                fail "the packaged $file is not stripped"
            fi
        elif ! cmp -s "$tree/$file" "$unpacked/$file"; then
            fail "the packaged $file differs from the installed one"
        fi
    done < <(cd "$tree" && find . -type f)
    [ "$(grep -cE "$programs" <<<"$installed")" = 2 ] || fail "the package lacks one of the programs"
}

case "${1:-}" in
metadata) metadata "${@:2}" ;;
contents) contents "${@:2}" ;;
*)
    echo "usage: $0 metadata <out dir> <version> <program> | contents <out dir> <tree>" >&2
    exit 2
    ;;
esac
exit $status
