#!/usr/bin/python3
"""Look at a running Brimlo as a screen reader does, over AT-SPI.

Run inside the desktop session (the accessibility bus of that session):
    BRIMLO_DESKTOP=/tmp/desk-x /work/shared/tools/desktop.sh run /usr/bin/python3 scripts/atspi-walk.py tree
    ... atspi-walk.py do "Launch at Login" toggle     # a control's own action, as Orca runs it
    ... atspi-walk.py focus                           # what has keyboard focus now

Needs gir1.2-atspi-2.0 (Debian) and Brimlo started with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
when no screen reader is running.
"""
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def brimlo():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_name().lower() == "brimlo":
            return app
    sys.exit("no brimlo on the accessibility bus")


def describe(node):
    states = node.get_state_set()
    marks = [name for name, state in (("focused", Atspi.StateType.FOCUSED), ("focusable", Atspi.StateType.FOCUSABLE),
                                      ("checked", Atspi.StateType.CHECKED), ("showing", Atspi.StateType.SHOWING))
             if states.contains(state)]
    text = f"{node.get_role_name()} \"{node.get_name()}\""
    desc = node.get_description()
    if desc:
        text += f" ({desc})"
    action = node.get_action_iface()
    if action is not None:
        text += " actions=" + ",".join(action.get_action_name(i) for i in range(action.get_n_actions()))
    return text + (" [" + " ".join(marks) + "]" if marks else "")


def walk(node, depth=0, out=None):
    out = [] if out is None else out
    out.append((depth, node))
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            walk(child, depth + 1, out)
    return out


def main():
    command = sys.argv[1] if len(sys.argv) > 1 else "tree"
    nodes = walk(brimlo())
    if command == "tree":
        for depth, node in nodes:
            if node.get_state_set().contains(Atspi.StateType.SHOWING) or depth <= 1:
                print("  " * depth + describe(node))
    elif command == "focus":
        for _, node in nodes:
            if node.get_state_set().contains(Atspi.StateType.FOCUSED):
                print(describe(node))
    elif command == "do":
        name, wanted = sys.argv[2], sys.argv[3].lower()
        for _, node in nodes:
            action = node.get_action_iface()
            if node.get_name() != name or action is None:
                continue
            if not node.get_state_set().contains(Atspi.StateType.SHOWING):
                continue
            for i in range(action.get_n_actions()):
                if action.get_action_name(i).lower() == wanted:
                    print("before:", describe(node))
                    action.do_action(i)
                    print("after: ", describe(node))
                    return
        sys.exit(f"no showing \"{name}\" with the action {wanted}")


main()
