#!/usr/bin/env bash
# The installer's pages, as a user clicks through them under Wine on a private X display:
#   installer-pages.sh <Windows build dir> <window-texts.exe>
# 1. Without a licence text, the first page is "Install for", not a licence; every page is in the
#    installer's language (German, and English for an English user); the last page offers to
#    start VELDRA Brevikon, ticked, and its button starts the program's dialog.
# 2. With a licence text (BREVIKON_LICENCE_FILE, given to cpack here), the first page asks to
#    accept that text, umlauts and all.
# 3. README.txt in the zip is German, in UTF-8 with its byte-order mark and CRLF line ends.
# What each page showed is printed. Exit status 77 (skipped) where a tool is missing.
set -euo pipefail

build=$(cd "$1" && pwd)
window_texts=$2
# shellcheck source-path=SCRIPTDIR source=wine-test.sh
. "$(dirname "$0")/wine-test.sh"
start_scratch pages wine wineserver wineboot Xvfb xdotool makensis cpack python3

start_display "$scratch"
printf 'Lizenzvertrag für VELDRA Brevikon\n\nNur für Kunden der VELDRA; Änderungen vorbehalten.\n' \
    >"$scratch/licence.txt"
mkdir "$scratch/plain" "$scratch/licensed"
(cd "$scratch/plain" && cpack --config "$build/CPackConfig.cmake" -G "NSIS;ZIP" &&
    cd "$scratch/licensed" && cpack --config "$build/CPackConfig.cmake" -G NSIS \
        -D CPACK_BREVIKON_LICENCE_FILE="$scratch/licence.txt") >"$scratch/cpack.log" 2>&1 &
cpack_pid=$!
make_prefix
wait "$cpack_pid" || { cat "$scratch/cpack.log"; exit 1; }
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
name=brevikon-$version-win64

texts() { wine "$window_texts" "$1" 2>/dev/null | tr -d '\r'; }
holds() { grep -qxF "$2" "$1"; } # <file> <line>
# press_enter: Enter on the installer's window, its current page's default button.
press_enter() {
    local window
    window=$(xdotool search --onlyvisible --name "VELDRA Brevikon" | head -n1) || true
    [ -n "$window" ] && xdotool windowfocus --sync "$window" && xdotool key Return
}
# pages <locale> <installer> <line>...: starts the installer and waits for the page that holds
# each <line> in turn, at most 20 s a page, keeping its texts in $scratch/page.N. Enter goes to a
# page only once its own texts show, so no key meant for one page reaches the next, and not to
# the last page, which stays open. The installing page goes on by itself and is not named. Fails,
# printing what was on screen, where a page does not come.
pages() {
    local locale=$1 installer=$2 page=0 line deadline
    shift 2
    rm -f "$scratch"/page.* "$scratch/screen"
    LC_ALL=$locale wine "$installer" >/dev/null 2>&1 &
    for line in "$@"; do
        page=$((page + 1))
        [ "$page" -gt 1 ] && press_enter
        deadline=$((SECONDS + 20))
        until texts "VELDRA Brevikon" >"$scratch/screen" && holds "$scratch/screen" "$line"; do
            if [ "$SECONDS" -ge "$deadline" ]; then
                printf '  no page %d with "%s" in 20 s; on screen: %s\n' "$page" "$line" \
                    "$(grep -v '^$' "$scratch/screen" | paste -sd '|')"
                printf '  windows: %s\n' "$(xdotool search --onlyvisible --name . getwindowname %@ \
                    2>/dev/null | paste -sd '|')"
                return 1
            fi
            sleep 0.2
        done
        mv "$scratch/screen" "$scratch/page.$page"
        printf '  page %d: %s\n' "$page" "$(grep -v '^$' "$scratch/page.$page" | paste -sd '|')"
    done
}

step "1. the installer without a licence, in German"
if pages de_DE.UTF-8 "$scratch/plain/$name.exe" "Nur für mich (keine Administratorrechte nötig)" \
    "Komponenten auswählen" "Zielverzeichnis auswählen" "VELDRA Brevikon jetzt starten"; then
    ok "the last page offers \"VELDRA Brevikon jetzt starten\""
else
    fail "no page offers \"VELDRA Brevikon jetzt starten\""
fi
if holds "$scratch/page.1" "Nur für mich (keine Administratorrechte nötig)" &&
    ! grep -q Lizenz "$scratch/page.1"; then
    ok "the first page is \"Installieren für\", no licence"
else
    fail "the first page is no \"Installieren für\""
fi
if grep -qE '^(Next >|Cancel|Install for|Just for me)' "$scratch"/page.*; then
    fail "English on a German page: $(grep -hE '^(Next >|Cancel|Install for|Just for me)' "$scratch"/page.* | head -n1)"
else
    ok "no English on the German pages"
fi
# The box is ticked: Fertigstellen starts the program.
press_enter
dialog=
deadline=$((SECONDS + 20))
until [ -n "$dialog" ] || [ "$SECONDS" -ge "$deadline" ]; do
    sleep 0.1
    dialog=$(xdotool search --onlyvisible --name '^VELDRA Brevikon$' 2>/dev/null | head -n1) || true
done
if [ -n "$dialog" ]; then ok "Fertigstellen started the program's dialog"; else fail "no dialog started"; fi
wineserver -k 2>/dev/null || true
wineserver -w

step "1b. the same installer for an English user"
# An upgrade goes where the earlier version is: no directory page.
if pages en_US.UTF-8 "$scratch/plain/$name.exe" "Just for me (no administrator rights needed)" \
    "Choose Components" "Start VELDRA Brevikon now"; then
    ok "the last page offers \"Start VELDRA Brevikon now\""
else
    fail "no page offers \"Start VELDRA Brevikon now\""
fi
if grep -qE '^(Weiter >|Abbrechen|Installieren für|Nur für mich)' "$scratch"/page.*; then
    fail "German on an English page"
else
    ok "no German on the English pages"
fi
wineserver -k 2>/dev/null || true
wineserver -w

step "2. the installer with a licence"
pages de_DE.UTF-8 "$scratch/licensed/$name.exe" "Lizenzabkommen" || true
if holds "$scratch/page.1" "Lizenzabkommen" && holds "$scratch/page.1" "Lizenzvertrag für VELDRA Brevikon" &&
    holds "$scratch/page.1" "Nur für Kunden der VELDRA; Änderungen vorbehalten."; then
    ok "the first page asks to accept the licence given"
else
    fail "no licence page with the text given"
fi
wineserver -k 2>/dev/null || true

step "3. README.txt in the zip"
if python3 - "$scratch/plain/$name.zip" "$name/README.txt" <<'EOF2'; then
import sys, zipfile
data = zipfile.ZipFile(sys.argv[1]).read(sys.argv[2])
text = data[3:].decode("utf-8")
lines = text.split("\r\n")
print("  " + lines[0] + " | " + lines[3])
assert data.startswith(b"\xef\xbb\xbf"), "no byte-order mark"
assert "\n" not in text.replace("\r\n", ""), "a line end without CR"
assert "Installieren" in lines and "für Windows" in lines[0], "not German"
EOF2
    ok "README.txt: German, UTF-8 with its byte-order mark, CRLF"
else
    fail "README.txt"
fi

echo "$failures failed, in $SECONDS s"
[ "$failures" -eq 0 ]
