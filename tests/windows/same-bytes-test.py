#!/usr/bin/python3
"""The same inputs through both builds: the Linux program and brevikon.exe under Wine, each on a
private X display with no window manager, driven with the same key presses against a POP3 peer
that records what each sends. What each sent and the pop3mail.ini each wrote must be the same,
byte for byte. The cases: a first log-in with "Save Password" unticked, typed; and a start
prefilled from a settings file whose address holds an umlaut (Windows-1252 on the wire).

Usage: same-bytes-test.py <Linux brevikon> <brevikon.exe> <scramble key byte>
Exits 77 (skipped) when the Linux program is not there."""
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import time

here = pathlib.Path(__file__).resolve().parent
linux_exe, windows_exe, key = sys.argv[1], sys.argv[2], int(sys.argv[3], 0)
if not os.access(linux_exe, os.X_OK):
    print(f"SKIP: no Linux build of the program at {linux_exe}")
    sys.exit(77)

scratch = pathlib.Path(tempfile.mkdtemp(prefix="brevikon-same-bytes."))
processes = []


def start(command, **kwargs):
    process = subprocess.Popen(command, **kwargs)
    processes.append(process)
    return process


def xdotool(*args, check=False):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True, check=check)


def await_window(name, seconds=30):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = xdotool("search", "--onlyvisible", "--name", name).stdout.split()
        if found:
            return found[0]
        time.sleep(0.05)
    raise SystemExit(f"FAIL: no window {name!r}")


def scrambled_file(flag, address):
    word = bytes(b ^ key for b in address) + bytes([key]) if address else b""
    return str(flag).encode() + b"\r\n" + word + b"\r\n\r\n"


def run_case(build, program, environment, settings, keys):
    """Runs one start of `program`, presses `keys` (lists of xdotool key names, or ("type", text))
    and ends it through its box; returns what it sent and what pop3mail.ini holds."""
    record = scratch / f"wire-{build}-{len(processes)}"
    record.mkdir()
    peer = start(["/usr/bin/python3", str(here / "pop3_recorder.py"), str(record)],
                 stdout=subprocess.PIPE, text=True)
    port = peer.stdout.readline().strip()
    env = dict(environment, BREVIKON_SERVER=f"127.0.0.1:{port}")
    program_process = start(program, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    dialog = await_window("^VELDRA Brevikon$")
    time.sleep(0.8)
    xdotool("windowfocus", "--sync", dialog)
    for step in keys:
        if step[0] == "type":
            xdotool("type", "--delay", "30", step[1])
        else:
            xdotool("key", "--delay", "60", *step)
    box = await_window("^Success$")
    time.sleep(0.3)
    xdotool("windowfocus", "--sync", box)
    xdotool("key", "Return")
    program_process.wait(timeout=30)
    peer.kill()
    wire = b"".join(path.read_bytes() for path in sorted(record.glob("connection-*.bin")))
    return wire, settings.read_bytes() if settings.exists() else None


def main():
    read, write = os.pipe()
    start(["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24", "-nolisten",
                  "tcp"], pass_fds=(write,), stderr=subprocess.DEVNULL)
    os.close(write)
    display = os.read(read, 16).decode().strip()
    os.environ["DISPLAY"] = f":{display}"

    # The Linux build: a home of its own, no session bus (nothing is sealed here).
    home = scratch / "home"
    linux_env = dict(os.environ, HOME=str(home), XDG_CONFIG_HOME=str(home / ".config"),
                     XDG_DATA_HOME=str(home / ".local/share"),
                     DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent", GDK_BACKEND="x11")
    linux_settings = home / ".config/brevikon/pop3mail.ini"
    # The Windows build: the Wine prefix's user profile.
    wine_env = dict(os.environ, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
    subprocess.run([str(here / "wine-prefix.sh"), wine_env["WINEPREFIX"]], check=True)
    profile = subprocess.run(["wine", "cmd", "/c", "echo %USERPROFILE%"], env=wine_env,
                             capture_output=True, text=True).stdout.strip()
    profile = subprocess.run(["winepath", "-u", profile], env=wine_env, capture_output=True,
                             text=True).stdout.strip()
    windows_settings = pathlib.Path(profile) / "pop3mail.ini"

    builds = [("linux", [linux_exe], linux_env, linux_settings),
              ("windows", ["wine", windows_exe], wine_env, windows_settings)]
    cases = [
        ("typed, Save Password unticked", None,
         [["shift+Tab"], ["space"], ["shift+Tab"], ("type", "geheim"), ["shift+Tab"],
          ("type", "kunde@veldra.example"), ["Return"]],
         b"USER kunde@veldra.example\r\nPASS geheim\r\nQUIT\r\n"),
        ("prefilled with an umlaut", scrambled_file(0, "k\xfc@veldra.example".encode("cp1252")),
         [["shift+Tab", "shift+Tab"], ("type", "geheim2"), ["Return"]],
         b"USER k\xfc@veldra.example\r\nPASS geheim2\r\nQUIT\r\n"),
    ]
    failures = 0
    for name, prefill, keys, wire_expected in cases:
        results = {}
        for build, program, env, settings in builds:
            settings.parent.mkdir(parents=True, exist_ok=True)
            settings.unlink(missing_ok=True)
            if prefill is not None:
                settings.write_bytes(prefill)
            results[build] = run_case(build, program, env, settings, keys)
        (linux_wire, linux_file), (windows_wire, windows_file) = results["linux"], results["windows"]
        print(f"{name}: sent {windows_wire!r}; pop3mail.ini {windows_file!r}")
        for what, left, right in [("wire bytes", linux_wire, windows_wire),
                                  ("pop3mail.ini", linux_file, windows_file)]:
            if left != right:
                print(f"FAIL {name}: {what} differ: Linux {left!r}, Windows {right!r}")
                failures += 1
        if windows_wire != wire_expected:
            print(f"FAIL {name}: sent {windows_wire!r}, not {wire_expected!r}")
            failures += 1
    return 1 if failures else 0


try:
    status = main()
finally:
    for process in processes:
        if process.poll() is None:
            process.kill()
    subprocess.run(["wineserver", "--kill"], capture_output=True)
    shutil.rmtree(scratch, ignore_errors=True)
sys.exit(status)
