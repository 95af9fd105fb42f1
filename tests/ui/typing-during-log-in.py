#!/usr/bin/python3
"""The built program with keys typed and text put into its fields while its log-in waits, as a
user and a screen reader's user meet it. Against a POP3 peer that greets 3 s late and records
what it is sent (pop3_recorder.py):
  1. a log-in with address and password typed: the reference pop3mail.ini (flag and address);
  2. the same, but while the log-in waits, "ZZ" is typed (real key presses, XTest) into the
     address field, and "YY" put at the end of both fields over AT-SPI: the keys reach no field,
     the wire carries what stood before Enter, and pop3mail.ini holds the same flag and address
     as after the first log-in;
  3. a start with Enter alone sends the same address and password again: the kept password is
     the one sent.
Runs inside desktop-session.sh with BREVIKON_TEST_ACCESSIBILITY=1.
Usage: typing-during-log-in.py <brevikon> <pop3_recorder.py>"""
import os
import pathlib
import subprocess
import sys
import tempfile
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

program, recorder = sys.argv[1], sys.argv[2]
address, password = "first@x", "geheim-42"
scratch = pathlib.Path(tempfile.mkdtemp(prefix="brevikon-typing."))
environment = dict(os.environ, XDG_CONFIG_HOME=str(scratch / "config"),
                   XDG_DATA_HOME=str(scratch / "data"))
settings = scratch / "config" / "brevikon" / "pop3mail.ini"
peer = subprocess.Popen(["/usr/bin/python3", recorder, str(scratch), "3"], stdout=subprocess.PIPE,
                        text=True)
environment["BREVIKON_SERVER"] = "127.0.0.1:" + peer.stdout.readline().strip()


def fail(message):
    peer.kill()
    raise SystemExit(f"FAIL: {message}")


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True).stdout


def await_window(name, seconds=30):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = xdotool("search", "--onlyvisible", "--name", name).split()
        if found:
            return found[0]
        time.sleep(0.05)
    fail(f"no window {name!r}")


def fields():
    """The dialog's two text fields over AT-SPI: address, password."""
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        for j in range(app.get_child_count() if app else 0):
            window = app.get_child_at_index(j)
            if window is not None and window.get_name() == "VELDRA Brevikon":
                found = []
                pending = [window]
                while pending:
                    node = pending.pop(0)
                    if node.get_role() in (Atspi.Role.TEXT, Atspi.Role.PASSWORD_TEXT):
                        found.append(node)
                    pending += [node.get_child_at_index(k) for k in range(node.get_child_count())]
                if len(found) == 2:
                    return found
    fail("no dialog with two text fields over AT-SPI")


def text_of(node):
    return Atspi.Text.get_text(node, 0, -1)


def log_in(typed, during_wait=None):
    """One start: types `typed` (xdotool type strings and key lists), waits 1 s into the log-in,
    runs `during_wait`, closes the box. Returns what `during_wait` returned."""
    process = subprocess.Popen([program], env=environment, stderr=subprocess.DEVNULL)
    dialog = await_window("^VELDRA Brevikon$")
    time.sleep(0.8)
    xdotool("windowfocus", "--sync", dialog)
    for step in typed:
        if isinstance(step, str):
            xdotool("type", "--delay", "30", step)
        else:
            xdotool("key", "--delay", "60", *step)
    time.sleep(1)
    seen = during_wait() if during_wait else None
    box = await_window("^Success$")
    time.sleep(0.3)
    xdotool("windowfocus", "--sync", box)
    xdotool("key", "Return")
    if process.wait(timeout=30) != 0:
        fail(f"the program ended with {process.returncode}")
    return seen


def meddle():
    xdotool("type", "--delay", "60", "ZZ")
    address_field, password_field = fields()
    shown = text_of(address_field)
    for node in (address_field, password_field):
        Atspi.EditableText.insert_text(node, len(text_of(node)), "YY", 2)
    if text_of(address_field) != address + "YY":
        fail(f"the text put in over AT-SPI did not arrive: {text_of(address_field)!r}")
    return shown


typing = [["shift+Tab", "shift+Tab", "shift+Tab"], address, ["Tab"], password]
log_in(typing + [["Return"]])
reference = settings.read_bytes().split(b"\r\n")[:2]
settings.unlink()
shown = log_in(typing + [["shift+Tab", "Return"]], meddle)
kept = settings.read_bytes().split(b"\r\n")[:2]
log_in([["Return"]])
peer.kill()

expected = f"USER {address}\r\nPASS {password}\r\nQUIT\r\n".encode()
for n in (1, 2, 3):
    wire = scratch / f"connection-{n}.bin"
    for _ in range(100):
        if wire.exists():
            break
        time.sleep(0.05)
    if wire.read_bytes() != expected:
        fail(f"log-in {n} sent {wire.read_bytes()!r}")
if kept != reference:
    fail(f"pop3mail.ini after the fields changed during the log-in: {kept!r}, not {reference!r}")
if shown != address:
    fail(f"keys typed during the log-in reached the address field: it shows {shown!r}")
print("keys and text during the log-in: the wire and pop3mail.ini hold what stood before Enter")
