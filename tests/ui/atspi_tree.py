#!/usr/bin/python3
"""Prints what a screen reader learns over AT-SPI about the window titled TITLE: one line per
accessible object in the window, depth first, as

    role <TAB> role name <TAB> name <TAB> description <TAB> relations <TAB> states

The role is the number of its AT-SPI role constant (43 for a push button), which every version of
AT-SPI keeps, where the role's name, and even the constant's, differ from one version to the next
("push button" on Debian 12, "button" on Debian 13). The relations are every relation the object has, of any type, as
"type:target name" joined by "|" ("labelled-by:Ihre E-Mail-Adresse|described-by:..."); a target in
another window is marked "@other window title". The states are the numbers of the object's AT-SPI
state constants (3 busy), joined by ",". The window itself comes first, and its line has a
seventh field: the name of the application that holds it.
With --until-busy, the tree is printed once the window is busy (or when the time is up).
Usage: atspi_tree.py [--until-busy] TITLE [TIMEOUT_S]
Exit status 1 when no application shows such a window within the time.
"""
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def find_window(title):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is None:
            continue
        for j in range(app.get_child_count()):
            window = app.get_child_at_index(j)
            if window is not None and window.get_name() == title:
                return window
    return None


def window_of(node):
    """The top-level window the object stands in."""
    while True:
        parent = node.get_parent()
        if parent is None or parent.get_role() == Atspi.Role.APPLICATION:
            return node
        node = parent


def clean(text):
    return (text or "").replace("\t", " ").replace("\n", " ").replace("|", "/")


def relations(node, window):
    found = []
    for relation in node.get_relation_set() or []:
        kind = relation.get_relation_type().value_nick
        for k in range(relation.get_n_targets()):
            target = relation.get_target(k)
            name = clean(target.get_name()) if target is not None else ""
            if target is not None and window_of(target) != window:
                name += "@" + clean(window_of(target).get_name())
            found.append(f"{kind}:{name}")
    return "|".join(found)


def states(node):
    state_set = node.get_state_set()
    return ",".join(str(int(s)) for s in state_set.get_states()) if state_set else ""


def walk(node, window, out):
    fields = [str(int(node.get_role())), clean(node.get_role_name()), clean(node.get_name()),
              clean(node.get_description()), relations(node, window), states(node)]
    out.append("\t".join(fields))
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            walk(child, window, out)


def main():
    args = sys.argv[1:]
    until_busy = bool(args) and args[0] == "--until-busy"
    if until_busy:
        args = args[1:]
    title = args[0]
    deadline = time.monotonic() + (float(args[1]) if len(args) > 1 else 10)
    while True:
        window = find_window(title)
        if window is not None or time.monotonic() > deadline:
            break
        time.sleep(0.1)
    if window is None:
        print(f"no window titled {title!r}", file=sys.stderr)
        return 1
    while until_busy and time.monotonic() < deadline:
        if window.get_state_set().contains(Atspi.StateType.BUSY):
            break
        time.sleep(0.05)
    lines = []
    walk(window, window, lines)
    application = window.get_parent()
    lines[0] += "\t" + clean(application.get_name() if application is not None else "")
    print("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main())
