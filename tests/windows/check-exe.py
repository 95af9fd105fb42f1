#!/usr/bin/python3
"""brevikon.exe as a user's Windows meets it: a windowed program in one file that needs no DLL
beside it, with its icons (large and small), the version block the About box shows and its
manifest (common controls 6, per-monitor DPI awareness v2). Schannel's DLL (secur32.dll) is
imported by a build with TLS and by no other.

Usage: check-exe.py <brevikon.exe> <version, e.g. 1.0.0.1> [TLS mode: none, pop3s, stls]"""
import sys

import pefile

# The system's own DLLs, which every Windows has; no C++ or GCC run-time library among them.
SYSTEM_DLLS = {
    "advapi32.dll", "comctl32.dll", "comdlg32.dll", "crypt32.dll", "gdi32.dll", "kernel32.dll",
    "msvcrt.dll", "ole32.dll", "oleacc.dll", "oleaut32.dll", "shell32.dll", "shlwapi.dll",
    "user32.dll", "uxtheme.dll", "version.dll", "winspool.drv", "ws2_32.dll", "winmm.dll",
    "rpcrt4.dll", "uuid.dll", "winhttp.dll", "secur32.dll",
}
RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


exe, version = sys.argv[1], sys.argv[2]
tls = sys.argv[3] if len(sys.argv) > 3 else "none"
pe = pefile.PE(exe)
check(pe.OPTIONAL_HEADER.Subsystem == pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_GUI"],
      "not a windowed (GUI subsystem) program")
imports = sorted(entry.dll.decode().lower() for entry in pe.DIRECTORY_ENTRY_IMPORT)
check(set(imports) <= SYSTEM_DLLS, f"imports DLLs beyond the system's: {set(imports) - SYSTEM_DLLS}")
check(("secur32.dll" in imports) == (tls != "none"),
      "imports Schannel (secur32.dll) without TLS" if tls == "none"
      else f"a {tls} build that does not import Schannel (secur32.dll)")

resources = {entry.id: entry for entry in pe.DIRECTORY_ENTRY_RESOURCE.entries}
for kind, name in [(RT_ICON, "icon"), (RT_GROUP_ICON, "icon group"), (RT_VERSION, "version"),
                   (RT_MANIFEST, "manifest")]:
    check(kind in resources, f"no {name} resource")


def data_of(entry):
    leaf = entry.directory.entries[0].directory.entries[0].data.struct
    return pe.get_data(leaf.OffsetToData, leaf.Size)


if RT_GROUP_ICON in resources:
    group = data_of(resources[RT_GROUP_ICON])
    count = int.from_bytes(group[4:6], "little")
    sizes = {group[6 + 14 * i] or 256 for i in range(count)}
    check({16, 32} <= sizes, f"icon sizes {sorted(sizes)}: wants the small (16) and large (32)")

if RT_MANIFEST in resources:
    manifest = data_of(resources[RT_MANIFEST]).decode()
    check("Microsoft.Windows.Common-Controls" in manifest and 'version="6.0.0.0"' in manifest,
          "the manifest asks for no common controls 6")
    check("PerMonitorV2" in manifest, "the manifest claims no per-monitor DPI awareness v2")

strings = {}
for info in getattr(pe, "FileInfo", []):
    for block in info:
        for table in getattr(block, "StringTable", []):
            strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
spelled = ", ".join(version.split("."))
expected = {"FileDescription": "VELDRA Brevikon", "FileVersion": spelled, "InternalName": "pop3",
            "OriginalFilename": "Brevikon.exe", "ProductName": "BrevikonApplication",
            "ProductVersion": spelled}
check(strings == expected, f"version strings {strings}, not {expected}")
fixed = pe.VS_FIXEDFILEINFO[0]
numbers = [fixed.FileVersionMS >> 16, fixed.FileVersionMS & 0xFFFF, fixed.FileVersionLS >> 16,
           fixed.FileVersionLS & 0xFFFF]
check(numbers == [int(n) for n in version.split(".")], f"file version {numbers}, not {version}")

for failure in failures:
    print(f"FAIL: {failure}")
if not failures:
    print(f"{exe}: GUI subsystem, imports {', '.join(imports)}; icons, version {version}, manifest")
sys.exit(1 if failures else 0)
