#!/usr/bin/env bash
# The Windows packages signed with a code-signing certificate, as a provider builds them:
#   signed-packages.sh <Windows build dir>
# A test CA and a code-signing certificate of its own (openssl) sign every package (cpack -D
# names them as -DBREVIKON_SIGN_PKCS12 and -DBREVIKON_SIGN_PASSWORD_FILE would). Then each file
# verifies against that CA with osslsigncode: the installer and the MSI, the program inside the
# zip and inside the MSI once extracted, and the program and its uninstaller as the installer
# puts them in place under Wine. A byte flipped in a signed file fails the verification, and the
# packages built without a certificate carry no signature at all. Exit status 77 (skipped) where
# a tool is missing.
set -euo pipefail

build=$(cd "$1" && pwd)
# shellcheck source-path=SCRIPTDIR source=wine-test.sh
. "$(dirname "$0")/wine-test.sh"
start_scratch signed cpack openssl osslsigncode wixl msiextract python3 wine wineserver winepath \
    wineboot


# Wine makes its prefix while the certificate and the packages are made.
use_prefix
(wineboot -i && wineserver -w) >/dev/null 2>&1 &
prefix_pid=$!

# The test CA, and the provider's certificate for code signing that it issues, in a PKCS#12 file
# whose password lies in a file of its own.
ca=$scratch/ca
mkdir "$ca"
(
    cd "$ca"
    openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 \
        -subj "/CN=Brevikon test CA" -addext "basicConstraints=critical,CA:TRUE" \
        -addext "keyUsage=critical,keyCertSign,cRLSign"
    openssl req -newkey rsa:2048 -nodes -keyout signer.key -out signer.csr \
        -subj "/O=VELDRA/CN=VELDRA test code signing"
    printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' \
        >signer.ext
    openssl x509 -req -in signer.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 \
        -extfile signer.ext -out signer.pem
    printf 'Kennwort des Zertifikats\n' >password
    openssl pkcs12 -export -inkey signer.key -in signer.pem -certfile ca.pem -out signer.p12 \
        -passout file:password
) >"$scratch/openssl.log" 2>&1 || { cat "$scratch/openssl.log"; exit 1; }

version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
name=brevikon-$version-win64
mkdir "$scratch/signed" "$scratch/unsigned"
(cd "$scratch/signed" && cpack --config "$build/CPackConfig.cmake" \
    -D CPACK_BREVIKON_SIGN_PKCS12="$ca/signer.p12" \
    -D CPACK_BREVIKON_SIGN_PASSWORD_FILE="$ca/password") >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log"; exit 1; }
(cd "$scratch/unsigned" && cpack --config "$build/CPackConfig.cmake" -G ZIP) \
    >"$scratch/cpack-unsigned.log" 2>&1 || { cat "$scratch/cpack-unsigned.log"; exit 1; }
if grep -qF "$(cat "$ca/password")" "$scratch/cpack.log" "$build/CPackConfig.cmake"; then
    fail "the certificate's password is in cpack's output or its configuration"
fi

# The files inside the packages, taken out again.
unzip_to() { python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$@"; }
unzip_to "$scratch/signed/$name.zip" "$scratch/zip"
unzip_to "$scratch/unsigned/$name.zip" "$scratch/unsigned-zip"
msiextract -C "$scratch/msi" "$scratch/signed/$name.msi" >/dev/null
wait "$prefix_pid"
wine "$scratch/signed/$name.exe" /S
wineserver -w
installed=$(winepath -u "$(wine cmd /c echo %LOCALAPPDATA% | tr -d '\r')\\Programs\\Brevikon")

# verify <file>: what osslsigncode says of its signature against the test CA.
verify() { osslsigncode verify -CAfile "$ca/ca.pem" -in "$1" 2>&1; }
# <what>|<file>, each of which must verify.
while IFS='|' read -r what file; do
    if output=$(verify "$file"); then
        ok "$what verifies: $(grep -E 'Subject: /O=|Signature verification' <<<"$output" |
            sed 's/^[[:space:]]*//' | awk '!seen[$0]++' | paste -sd ';')"
    else
        fail "$what does not verify: $output"
    fi
done <<EOF2
the installer|$scratch/signed/$name.exe
the MSI|$scratch/signed/$name.msi
brevikon.exe from the zip|$scratch/zip/$name/brevikon.exe
brevikon.exe from the MSI|$(find "$scratch/msi" -name brevikon.exe)
brevikon.exe as the installer put it in place|$installed/brevikon.exe
the uninstaller as the installer put it in place|$installed/Uninstall.exe
EOF2
echo "osslsigncode verify of the installer:"
verify "$scratch/signed/$name.exe" | sed 's/^/    /'

# A byte flipped in the middle of a signed file, and a package made without a certificate.
flip() { # <file> <copy>: a copy of the file with the byte in its middle inverted
    python3 - "$@" <<'EOF2'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
data[len(data) // 2] ^= 0xFF
open(sys.argv[2], "wb").write(data)
EOF2
}
flip "$scratch/zip/$name/brevikon.exe" "$scratch/flipped.exe"
flip "$scratch/signed/$name.msi" "$scratch/flipped.msi"
while IFS='|' read -r what file; do
    if output=$(verify "$file"); then
        fail "$what verifies"
    else
        ok "$what fails: $(grep -m1 -iE 'mismatch|failed|no signature' <<<"$output")"
    fi
done <<EOF2
brevikon.exe with a flipped byte|$scratch/flipped.exe
the MSI with a flipped byte|$scratch/flipped.msi
brevikon.exe from the zip made without a certificate|$scratch/unsigned-zip/$name/brevikon.exe
EOF2

echo "$failures failed, in $SECONDS s"
[ "$failures" -eq 0 ]
