#!/usr/bin/python3
"""Prints what a screen reader learns over AT-SPI about the window titled TITLE: one line per
accessible object in the window, depth first, as

    role <TAB> name <TAB> description <TAB> labelled-by names <TAB> described-by names

(names joined by "|"). The window itself comes first. Usage: atspi_tree.py TITLE [TIMEOUT_S]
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


def targets(node, relation_type):
    names = []
    for relation in node.get_relation_set() or []:
        if relation.get_relation_type() == relation_type:
            for k in range(relation.get_n_targets()):
                names.append(relation.get_target(k).get_name())
    return "|".join(names)


def walk(node, out):
    fields = [
        node.get_role_name(),
        node.get_name() or "",
        node.get_description() or "",
        targets(node, Atspi.RelationType.LABELLED_BY),
        targets(node, Atspi.RelationType.DESCRIBED_BY),
    ]
    out.append("\t".join(f.replace("\t", " ").replace("\n", " ") for f in fields))
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            walk(child, out)


def main():
    title = sys.argv[1]
    deadline = time.monotonic() + (float(sys.argv[2]) if len(sys.argv) > 2 else 10)
    while True:
        window = find_window(title)
        if window is not None or time.monotonic() > deadline:
            break
        time.sleep(0.1)
    if window is None:
        print(f"no window titled {title!r}", file=sys.stderr)
        return 1
    lines = []
    walk(window, lines)
    print("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main())
