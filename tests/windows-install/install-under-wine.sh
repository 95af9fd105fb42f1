#!/usr/bin/env bash
# A Windows user's install of Brevikon, under Wine on a private X display, in a Wine prefix of
# its own that this test makes:
#   install-under-wine.sh <Windows build dir> <console-host.exe> <pop3-sandbox.sh>
# 1. cpack builds the installer, the zip and the MSI; the zip holds the program and its texts.
# 2. An older version's installer (/S /SCHEDULEDLOGIN) puts the program, its Start-menu entry,
#    the entry in Apps and features and the scheduled log-in's task in place.
# 3. The installed program logs in against a real Dovecot through its dialog (keys typed with
#    xdotool), which stores address and password in pop3mail.ini.
# 4. The newer version's installer (/S) replaces the older one: one entry, the task kept.
# 5. --batch from a `wine cmd` console prints its line and returns its status, after success
#    and after a refused password (from a scripted peer); in a console of code page 850 its line
#    is in that code page; with no console at all it prints nothing and still returns its status.
# 6. The silent uninstall (the entry's QuietUninstallString) leaves only pop3mail.ini.
# 7. /ALLUSERS installs into Program Files, with the machine's entry and Start menu; its
#    uninstall leaves only pop3mail.ini as well.
# 8. The MSI's tables hold its name, publisher, version, icon, UpgradeCode and per-machine scope.
# 9. msiexec /i /qn of an older version's MSI installs into Program Files, without the scheduled
#    log-in; the program it installed logs in against Dovecot (--batch).
# 10. This version's MSI with SCHEDULEDLOGIN=1, then a later one's with it, upgrade in place (one
#    entry), the task made and kept; this version's then refuses to install over the later one.
# 11. msiexec /x /qn removes everything, the task too, and leaves only pop3mail.ini.
# What each step saw is printed. Exit status 77 (skipped) where Wine, Xvfb, xdotool, makensis
# or Dovecot is missing.
set -euo pipefail

build=$(cd "$1" && pwd)
console_host=$2
sandbox=$3
# shellcheck source-path=SCRIPTDIR source=wine-test.sh
. "$(dirname "$0")/wine-test.sh"
[ -x "${DOVECOT:-/usr/sbin/dovecot}" ] || { echo "skipped: Dovecot is not installed"; exit 77; }
start_scratch wine-install wine wineserver winepath wineboot Xvfb xdotool makensis cpack python3 \
    msiinfo
chmod 755 "$scratch" # Dovecot's own users reach their sandbox below it
refusing_pid=
also_stop() {
    "$sandbox" stop "$scratch/dovecot" >/dev/null 2>&1 || true
    if [ -n "$refusing_pid" ]; then kill "$refusing_pid" 2>/dev/null || true; fi
}

start_display "$scratch"
# The packages (and an older version's installer) are made while Wine makes its prefix.
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
# The older version differs from this one in the fourth part only, which Windows Installer does
# not compare; the later one in the third.
older=1.0.0.0
later=$(sed -n 's/^set(CPACK_PACKAGE_VERSION_MAJOR "\(.*\)")$/\1/p' "$build/CPackConfig.cmake").99.0.0
mkdir "$scratch/packages"
(cd "$scratch/packages" && cpack --config "$build/CPackConfig.cmake" &&
    cpack --config "$build/CPackConfig.cmake" -G "NSIS;ZIP" -D CPACK_PACKAGE_VERSION=$older \
        -D CPACK_PACKAGE_FILE_NAME=brevikon-$older-win64 &&
    cpack --config "$build/CPackConfig.cmake" -G ZIP -D CPACK_PACKAGE_VERSION="$later" \
        -D CPACK_PACKAGE_FILE_NAME="brevikon-$later-win64") >"$scratch/cpack.log" 2>&1 &
cpack_pid=$!
make_prefix

port=$("$sandbox" start "$scratch/dovecot" --user demo@veldra.example:brevikon-demo --owner $$)
# A server that refuses the password as Dovecot does, then closes the connection: Dovecot keeps it
# open, and the program would wait the reply's full 20 seconds for a "+OK".
python3 - "$scratch/refusing.port" <<'EOF' &
import socket, sys
server = socket.create_server(("127.0.0.1", 0))
open(sys.argv[1], "w").write("%d\n" % server.getsockname()[1])
while True:
    peer, _ = server.accept()
    with peer, peer.makefile("rb") as lines:
        peer.sendall(b"+OK Dovecot ready.\r\n")
        lines.readline()
        peer.sendall(b"+OK\r\n")
        lines.readline()
        peer.sendall(b"-ERR [AUTH] Authentication failed.\r\n")
EOF
refusing_pid=$!
for _ in $(seq 100); do
    [ -s "$scratch/refusing.port" ] && break
    sleep 0.1
done
other_port=$(cat "$scratch/refusing.port")

# The Windows paths of the user and the installation, and their Unix forms.
wine_path() { winepath -u "$1" 2>/dev/null; }
profile_win=$(wine cmd /c echo %USERPROFILE% | tr -d '\r')
localappdata_win=$(wine cmd /c echo %LOCALAPPDATA% | tr -d '\r')
appdata_win=$(wine cmd /c echo %APPDATA% | tr -d '\r')
install_win="$localappdata_win\\Programs\\Brevikon"
program_win="$install_win\\brevikon.exe"
profile=$(wine_path "$profile_win")
install=$(wine_path "$install_win")
shortcut=$(wine_path "$appdata_win\\Microsoft\\Windows\\Start Menu\\Programs\\VELDRA Brevikon.lnk")
task_file="$WINEPREFIX/drive_c/windows/system32/tasks/VELDRA Brevikon log-in"
uninstall_key='HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Uninstall'
# Every file of the profiles, of Program Files and of the registered tasks.
snapshot() {
    (cd "$WINEPREFIX/drive_c" && find users ProgramData "Program Files" windows/system32/tasks -type f \
        -not -path '*/Temp/*' 2>/dev/null | sort)
}
snapshot >"$scratch/before"

# 1. The packages.
step "1. cpack"
wait "$cpack_pid" || { cat "$scratch/cpack.log"; exit 1; }
expect "packages" "$(printf 'brevikon-%s-win64.exe brevikon-%s-win64.msi brevikon-%s-win64.zip ' \
    "$older" "$older" "$older" "$version" "$version" "$version")brevikon-$later-win64.msi brevikon-$later-win64.zip" \
    "$(cd "$scratch/packages" && echo brevikon-*)"
expect "the zip holds" "brevikon-$version-win64/LICENCE.txt brevikon-$version-win64/README.txt brevikon-$version-win64/brevikon.exe" \
    "$(python3 -c 'import sys, zipfile; print(*sorted(zipfile.ZipFile(sys.argv[1]).namelist()))' \
        "$scratch/packages/brevikon-$version-win64.zip")"

# 2. The older version, with the scheduled log-in.
step "2. silent install of $older with /SCHEDULEDLOGIN"
status=0
wine "$scratch/packages/brevikon-$older-win64.exe" /S /SCHEDULEDLOGIN || status=$?
wineserver -w
expect "installer's status" 0 "$status"
expect "installed files" "LICENCE.txt README.txt Uninstall.exe brevikon-login.xml brevikon.exe" \
    "$(cd "$install" 2>/dev/null && find . -type f -printf '%P\n' | LC_ALL=C sort | paste -sd ' ')"
if [ -f "$shortcut" ] && strings "$shortcut" | grep -qxF "$program_win"; then
    ok "Start-menu entry \"VELDRA Brevikon\" starts $program_win"
else
    fail "no Start-menu entry \"VELDRA Brevikon\" for $program_win"
fi
key_value() { # the value $2 of the registry key $1
    wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
}
entry() { # the value $1 of the entry in Apps and features, the user's or the one under $2
    key_value "${2:-$uninstall_key}\\Brevikon" "$1"
}
entries() { # the entries of Brevikon in Apps and features, the user's or those under $1
    wine reg query "${1:-$uninstall_key}" | tr -d '\r' | grep -i brevikon || true
}
# Runs the uninstaller as Apps and features does, by the entry's QuietUninstallString (of the
# user's entry, or of the one under $1), and waits for it.
uninstall_quietly() {
    local quiet
    quiet=$(entry QuietUninstallString "${1:-}")
    echo "QuietUninstallString: $quiet"
    # As the command line it is: from a batch file, so that no quoting of Wine's comes between.
    printf '@%s\r\n' "$quiet" >"$scratch/uninstall.cmd"
    wine cmd /c "$(winepath -w "$scratch/uninstall.cmd")" || true
    wineserver -w
}
# Only pop3mail.ini is left of what happened since the prefix was made.
only_settings_left() {
    snapshot >"$scratch/after"
    expect "files left, against the fresh prefix" \
        "+users/$(basename "$profile")/pop3mail.ini" \
        "$(diff "$scratch/before" "$scratch/after" | sed -n 's/^> /+/p; s/^< /-/p' | paste -sd ' ')"
}
expect "entry's name, version, publisher, icon" \
    "VELDRA Brevikon|$older|VELDRA|$program_win,0" \
    "$(entry DisplayName)|$(entry DisplayVersion)|$(entry Publisher)|$(entry DisplayIcon)"
size=$(($(entry EstimatedSize)))
if [ "$size" -gt 1000 ]; then ok "entry's size: $size KiB"; else fail "entry's size: '$size'"; fi
# The task: its XML as the installer wrote it, and the task Wine's Task Scheduler registered.
task_fields() { # <file> <path>...: the text at each path below <Task>, joined with "|"
    python3 - "$@" <<'EOF' || echo "not well-formed XML"
import sys
import xml.etree.ElementTree as ET
root = ET.fromstring(open(sys.argv[1], "rb").read())
ns = "{http://schemas.microsoft.com/windows/2004/02/mit/task}"
print("|".join(str(root.findtext("/".join(ns + part for part in path.split("/"))))
               for path in sys.argv[2:]))
EOF
}
user=$(wine cmd /c 'echo %USERDOMAIN%\%USERNAME%' | tr -d '\r')
expect "task XML beside the program (user, delay, interval, logon type, command, arguments)" \
    "$user|PT1M|PT10M|InteractiveToken|$program_win|--batch" \
    "$(task_fields "$install/brevikon-login.xml" Triggers/LogonTrigger/UserId \
        Triggers/LogonTrigger/Delay Triggers/LogonTrigger/Repetition/Interval \
        Principals/Principal/LogonType Actions/Exec/Command Actions/Exec/Arguments)"
# Wine's Task Scheduler keeps what it read of the XML, but neither the trigger, the principal nor
# the program (it runs no task): the name and the settings show that schtasks took the file.
if [ -f "$task_file" ]; then
    expect "task registered with schtasks (name, time limit, only with a network)" \
        "\\VELDRA Brevikon log-in|PT5M|true" \
        "$(task_fields "$task_file" RegistrationInfo/URI Settings/ExecutionTimeLimit \
            Settings/RunOnlyIfNetworkAvailable)"
else
    fail "no task registered"
fi

# 3. The dialog's log-in through the installed program.
step "3. log-in in the installed program's dialog against Dovecot"
visible_window() { # the id of the visible window titled $1, waiting up to 10 s for it
    local id
    for _ in $(seq 100); do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1) || true
        [ -n "$id" ] && { echo "$id"; return; }
        sleep 0.1
    done
    return 1
}
(BREVIKON_SERVER=127.0.0.1:$port wine "$program_win" >"$scratch/dialog.out" 2>&1
    echo $? >"$scratch/dialog.status") &
dialog_pid=$!
if dialog=$(visible_window "VELDRA Brevikon"); then
    sleep 0.5
    xdotool windowfocus --sync "$dialog"
    # Focus starts on OK: Abbrechen, then the address field.
    xdotool key Tab Tab
    xdotool type --delay 10 demo@veldra.example
    xdotool key Tab
    xdotool type --delay 10 brevikon-demo
    xdotool key Return
    if box=$(visible_window Success); then
        ok "message box \"Success\""
        xdotool windowfocus --sync "$box"
        xdotool key Return
    else
        fail "no \"Success\" box"
    fi
else
    fail "the dialog did not open"
fi
wait "$dialog_pid" || true
expect "dialog's status" 0 "$(cat "$scratch/dialog.status" 2>/dev/null)"
if [ -s "$profile/pop3mail.ini" ]; then ok "pop3mail.ini stored"; else fail "no pop3mail.ini"; fi

# 4. The newer version over the older one.
step "4. silent install of $version over $older"
status=0
wine "$scratch/packages/brevikon-$version-win64.exe" /S || status=$?
wineserver -w
expect "installer's status" 0 "$status"
expect "entries in Apps and features" "$uninstall_key\\Brevikon" "$(entries)"
expect "entry's version and folder" "$version|$install_win" \
    "$(entry DisplayVersion)|$(entry InstallLocation)"
if [ -f "$task_file" ]; then ok "the task stays"; else fail "the task is gone"; fi

# 5. --batch in a console.
step "5. --batch from a wine cmd console"
status=0
BREVIKON_SERVER=127.0.0.1:$port wine cmd /c "$program_win" --batch >"$scratch/out" \
    2>"$scratch/err" || status=$?
expect "logged in: status" 0 "$status"
expect "logged in: standard output" "Success: Sie wurden erfolgreich an Ihrer Mailbox angemeldet." \
    "$(tr -d '\r' <"$scratch/out")"
status=0
BREVIKON_SERVER=127.0.0.1:$other_port wine cmd /c "$program_win" --batch >"$scratch/out" \
    2>"$scratch/err" || status=$?
expect "wrong password: status" 77 "$status"
expect "wrong password: standard error (Windows-1252, as the pipe has no console)" \
    "Überprüfen sie Usernamen und Password! UserName oder Password falsch" \
    "$(tr -d '\r' <"$scratch/err" | iconv -f WINDOWS-1252 -t UTF-8)"
# console-host.exe: a console of code page 850 of its own, the program started with no standard
# handles, as Windows starts a windowed program from cmd.
host() { wine "$console_host" "$@" 2>&1 | tr -d '\r'; }
expect "console of code page 850, wrong password" \
    "console: Überprüfen sie Usernamen und Password! UserName oder Password falsch|status: 77" \
    "$(BREVIKON_SERVER=127.0.0.1:$other_port host 850 "$program_win" --batch | paste -sd '|')"
# --version's three lines (name and version, copyright, licence), as the console shows them.
wine cmd /c "$program_win" --version >"$scratch/out" 2>/dev/null || true
expect "--version, redirected: its first line" "Brevikon $version" \
    "$(tr -d '\r' <"$scratch/out" | head -n1)"
expect "console, --version" "$(tr -d '\r' <"$scratch/out" | sed 's/^/console: /' | paste -sd '|')|status: 0" \
    "$(host 850 "$program_win" --version | paste -sd '|')"
expect "no console, logged in: nothing written" "status: 0" \
    "$(BREVIKON_SERVER=127.0.0.1:$port host detached "$program_win" --batch | paste -sd '|')"

# 6. The silent uninstall, as Apps and features runs it.
step "6. silent uninstall"
ini_before=$(sha256sum <"$profile/pop3mail.ini")
uninstall_quietly
expect "entry in Apps and features" "" "$(entries)"
if [ -f "$task_file" ]; then fail "the task stays"; else ok "the task is gone"; fi
only_settings_left
expect "pop3mail.ini unchanged" "$ini_before" "$(sha256sum <"$profile/pop3mail.ini")"

# 7. For all users.
step "7. silent install with /ALLUSERS, then its silent uninstall"
machine_key='HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Uninstall'
every_install_win="$(wine cmd /c echo %ProgramFiles% | tr -d '\r')\\Brevikon"
every_shortcut=$(wine_path "$(wine cmd /c echo %ProgramData% | tr -d '\r')\\Microsoft\\Windows\\Start Menu\\Programs\\VELDRA Brevikon.lnk")
status=0
wine "$scratch/packages/brevikon-$version-win64.exe" /S /ALLUSERS || status=$?
wineserver -w
expect "installer's status" 0 "$status"
expect "the machine's entry (version, folder)" "$version|$every_install_win" \
    "$(entry DisplayVersion "$machine_key")|$(entry InstallLocation "$machine_key")"
expect "the user's entries" "" "$(entries)"
if [ -f "$every_shortcut" ] && strings "$every_shortcut" | grep -qxF "$every_install_win\\brevikon.exe"; then
    ok "all users' Start-menu entry starts $every_install_win\\brevikon.exe"
else
    fail "no Start-menu entry for all users"
fi
uninstall_quietly "$machine_key"
expect "the machine's entry" "" "$(entries "$machine_key")"
only_settings_left

# 8. The MSI's tables.
step "8. the MSI's tables (msiinfo)"
msi() { echo "$scratch/packages/brevikon-$1-win64.msi"; }
table() { # <version> <table>: the rows of the MSI's table, without its three lines of head
    msiinfo export "$(msi "$1")" "$2" | tr -d '\r' | tail -n +4
}
property() { table "$1" Property | awk -F '\t' -v name="$2" '$1 == name { print $2 }'; }
table "$version" Property | sed 's/^/    /'
upgrade_code=$(property "$version" UpgradeCode)
expect "name, publisher, version, per machine, icon" \
    "VELDRA Brevikon|VELDRA|$version|1|brevikon.ico" \
    "$(property "$version" ProductName)|$(property "$version" Manufacturer)|$(property "$version" ProductVersion)|$(property "$version" ALLUSERS)|$(property "$version" ARPPRODUCTICON)"
expect "one UpgradeCode for the older, this and the later version" \
    "$upgrade_code $upgrade_code $upgrade_code" \
    "$(property "$older" UpgradeCode) $upgrade_code $(property "$later" UpgradeCode)"
if [ -n "$(property "$version" ProductCode)" ] &&
    [ "$(property "$version" ProductCode)" != "$(property "$older" ProductCode)" ]; then
    ok "a product code of each version's own"
else
    fail "product codes: '$(property "$version" ProductCode)', '$(property "$older" ProductCode)'"
fi
table "$version" Upgrade | sed 's/^/    /'
expect "Start-menu entry (folder, name, target)" "ProgramMenuFolder|VELDRA Brevikon|[#Program]" \
    "$(table "$version" Shortcut | awk -F '\t' '{ print $2 "|" $3 "|" $5 }')"
expect "the scheduled log-in only with SCHEDULEDLOGIN=1" 'SCHEDULEDLOGIN = "1" AND NOT REMOVE = "ALL"' \
    "$(table "$version" InstallExecuteSequence | awk -F '\t' '$1 == "CreateTask" { print $2 }')"
icon=$(sed -n 's/^set(CPACK_BREVIKON_ICON "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
(cd "$scratch" && msiinfo extract "$(msi "$version")" Icon.brevikon.ico >msi-icon.ico)
if cmp -s "$icon" "$scratch/msi-icon.ico"; then ok "the MSI's icon is the program's"; else fail "the MSI's icon differs"; fi

# 9. The older version's MSI, for the machine, without the scheduled log-in.
step "9. msiexec /i of $older /qn, and a log-in by the program it installed"
msi_install_win="$(wine cmd /c echo %ProgramFiles% | tr -d '\r')\\Brevikon"
msi_install=$(wine_path "$msi_install_win")
msiexec() { # <msiexec's arguments>: its status
    local status=0
    wine msiexec "$@" || status=$?
    wineserver -w
    echo "$status"
}
msi_entries() { # the MSI's entries in Apps and features: their keys
    wine reg query "$machine_key" /s | tr -d '\r' |
        awk '/^HKEY_/ { key = $0 } /^ *DisplayName +REG_SZ +VELDRA Brevikon$/ { print key }' |
        grep -F '{' || true
}
expect "msiexec's status" 0 "$(msiexec /i "$(winepath -w "$(msi "$older")")" /qn)"
expect "installed files" "LICENCE.txt README.txt brevikon-login.xml brevikon.exe" \
    "$(cd "$msi_install" 2>/dev/null && find . -type f -printf '%P\n' | LC_ALL=C sort | paste -sd ' ')"
msi_key=$(msi_entries)
expect "the entry's name, publisher, version" "VELDRA Brevikon|VELDRA|$older" \
    "$(key_value "$msi_key" DisplayName)|$(key_value "$msi_key" Publisher)|$(key_value "$msi_key" DisplayVersion)"
# Wine records the icon with the product; Windows names it as the entry's DisplayIcon.
product_icon=$(wine reg query 'HKEY_LOCAL_MACHINE\Software\Classes\Installer\Products' /s | tr -d '\r' |
    sed -n 's/^ *ProductIcon *REG_SZ *//p' | head -n1)
if cmp -s "$icon" "$(wine_path "$product_icon")"; then
    ok "the entry's icon is the program's"
else
    fail "the entry's icon: '$product_icon'"
fi
# Wine puts a shortcut of ProgramMenuFolder into the installing user's Start menu even for the
# machine (ALLUSERS=1), where Windows puts it into the all-users' one: either is taken here.
msi_shortcut=
for candidate in "$every_shortcut" "$shortcut"; do
    [ -f "$candidate" ] && msi_shortcut=$candidate
done
if [ -n "$msi_shortcut" ] && strings "$msi_shortcut" | grep -qxF "$msi_install_win\\brevikon.exe"; then
    ok "Start-menu entry \"VELDRA Brevikon\" starts $msi_install_win\\brevikon.exe"
else
    fail "no Start-menu entry for $msi_install_win\\brevikon.exe"
fi
if [ -f "$task_file" ]; then fail "a task without SCHEDULEDLOGIN=1"; else ok "no task"; fi
status=0
BREVIKON_SERVER=127.0.0.1:$port wine cmd /c "$msi_install_win\\brevikon.exe" --batch \
    >"$scratch/out" 2>"$scratch/err" || status=$?
expect "logged in: status" 0 "$status"
expect "logged in: standard output" "Success: Sie wurden erfolgreich an Ihrer Mailbox angemeldet." \
    "$(tr -d '\r' <"$scratch/out")"

# 10. Upgrades in place, and no downgrade.
step "10. msiexec /i of $version SCHEDULEDLOGIN=1, of $later, then of $version again"
expect "msiexec's status" 0 "$(msiexec /i "$(winepath -w "$(msi "$version")")" /qn SCHEDULEDLOGIN=1)"
msi_key=$(msi_entries)
expect "one entry, of $version" "1|$version" "$(grep -c . <<<"$msi_key")|$(key_value "$msi_key" DisplayVersion)"
if [ -f "$task_file" ]; then ok "the task is made"; else fail "no task"; fi
expect "task XML beside the program (any user's log-on, the users' group, delay, interval, command)" \
    "None|S-1-5-32-545|PT1M|PT10M|%ProgramFiles%\\Brevikon\\brevikon.exe|--batch" \
    "$(task_fields "$msi_install/brevikon-login.xml" Triggers/LogonTrigger/UserId \
        Principals/Principal/GroupId Triggers/LogonTrigger/Delay \
        Triggers/LogonTrigger/Repetition/Interval Actions/Exec/Command Actions/Exec/Arguments)"
expect "msiexec's status" 0 "$(msiexec /i "$(winepath -w "$(msi "$later")")" /qn SCHEDULEDLOGIN=1)"
msi_key=$(msi_entries)
expect "one entry, of $later" "1|$later" "$(grep -c . <<<"$msi_key")|$(key_value "$msi_key" DisplayVersion)"
if [ -f "$task_file" ]; then ok "the task stays"; else fail "the task is gone"; fi
status=$(msiexec /i "$(winepath -w "$(msi "$version")")" /qn)
if [ "$status" -ne 0 ]; then ok "$version over $later refused: status $status"; else fail "$version installed over $later"; fi
msi_key=$(msi_entries)
expect "still one entry, of $later" "1|$later" "$(grep -c . <<<"$msi_key")|$(key_value "$msi_key" DisplayVersion)"

# 11. The silent removal.
step "11. msiexec /x /qn"
expect "msiexec's status" 0 "$(msiexec /x "$(winepath -w "$(msi "$later")")" /qn)"
expect "the MSI's entries" "" "$(msi_entries)"
if [ -f "$task_file" ]; then fail "the task stays"; else ok "the task is gone"; fi
only_settings_left

echo "$failures failed, in $SECONDS s"
[ "$failures" -eq 0 ]
