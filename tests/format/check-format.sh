#!/usr/bin/env bash
# The sources as the repository keeps them: every C++ file laid out as .clang-format says
# (clang-format --dry-run -Werror), every shell script clean under shellcheck. A build tree inside
# the source tree (a directory with a CMakeCache.txt) holds nothing of ours. Debian 12's
# clang-format 14 and Debian 13's 19 lay out a few constructs differently (a brace initialiser after
# a struct tag, `struct stat s{};`; a lambda between other arguments): write those in a form both
# leave alone (`struct stat s = {};`, the lambda in a variable of its own).
# Usage: check-format.sh <source dir> <clang-format> <shellcheck>
set -euo pipefail
src=$1 clang_format=$2 shellcheck=$3
status=0

for tool in "$clang_format" "$shellcheck"; do
    command -v "$tool" >/dev/null ||
        { echo "FAIL: $tool is not installed (scripts/deps.sh test installs it)" >&2; exit 1; }
done

# The files of ours that match the find test "$@", one per line (no path holds a line break).
ours() {
    find "$src" \( -name .git -o -type d -exec test -e '{}/CMakeCache.txt' \; \) -prune \
        -o -type f \( "$@" \) -print | sort
}

mapfile -t sources < <(ours -name '*.cpp' -o -name '*.h')
[ ${#sources[@]} -gt 0 ] || { echo "FAIL: no C++ sources under $src" >&2; exit 1; }
if ! "$clang_format" --dry-run -Werror "${sources[@]}"; then
    echo "FAIL: C++ sources not laid out as .clang-format says (clang-format -i fixes them)" >&2
    status=1
fi

# Shell scripts: the *.sh files and whatever else starts with a shell's #! line.
scripts=()
while IFS= read -r file; do
    if [[ $file == *.sh ]] || head -n 1 "$file" | grep -qE '^#!.*[/ ](ba)?sh$'; then
        scripts+=("$file")
    fi
done < <(ours -perm -u+x -o -name '*.sh')
[ ${#scripts[@]} -gt 0 ] || { echo "FAIL: no shell scripts under $src" >&2; exit 1; }
# -x: a script may source another beside it (tests/windows-install/wine-test.sh).
if ! "$shellcheck" -x "${scripts[@]}"; then
    echo "FAIL: shellcheck finds faults in the scripts" >&2
    status=1
fi

[ "$status" -ne 0 ] ||
    echo "${#sources[@]} C++ files laid out as .clang-format says, ${#scripts[@]} scripts clean"
exit $status
