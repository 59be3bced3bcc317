#!/usr/bin/python3
"""Prints one application's accessibility tree as a screen reader reads it.

    atspi_tree.py PID

Walks from the desktop root of the session's accessibility bus to the
application whose process is PID (or whose children belong to it: the web
page lives in a process of its own, embedded in the window's tree) and
prints that application's tree as JSON: for every object its role, name,
description, states, object attributes and, for text leaves, their text.
The engine itself leaves out what the page hides from readers.
"""
import json
import sys

import pyatspi

# States a test or a reader of the dump cares about; the rest is noise.
STATES = {
    "focusable", "focused", "showing", "visible", "enabled", "sensitive",
    "checked", "expanded", "collapsed", "modal", "editable", "selectable",
    "has popup",
}
# Object attributes that say how a reader treats an object.
ATTRIBUTES = {"live", "atomic", "relevant", "haspopup", "container-live",
              "keyshortcuts", "tag", "xml-roles", "valuetext"}
MAX_DEPTH = 60


def states_of(acc):
    return sorted(s for s in (pyatspi.stateToString(x) for x in acc.getState().getStates()) if s in STATES)


def attributes_of(acc):
    try:
        pairs = acc.getAttributes()
    except Exception:  # an object that went away mid-walk
        return {}
    out = {}
    for pair in pairs:
        key, _, value = pair.partition(":")
        if key in ATTRIBUTES:
            out[key] = value
    return out


def text_of(acc):
    try:
        text = acc.queryText()
    except NotImplementedError:
        return None
    except Exception:
        return None
    return text.getText(0, min(text.characterCount, 200))


def walk(acc, depth=0):
    if acc is None or depth > MAX_DEPTH:
        return None
    try:
        states = states_of(acc)
        node = {
            "role": acc.getRoleName(),
            "name": acc.name or "",
            "description": acc.description or "",
            "states": states,
        }
    except Exception:
        return None
    attributes = attributes_of(acc)
    if attributes:
        node["attributes"] = attributes
    children = []
    for i in range(acc.childCount):
        try:
            child = acc.getChildAtIndex(i)
        except Exception:
            continue
        if child is None:
            continue
        sub = walk(child, depth + 1)
        if sub is not None:
            children.append(sub)
    if children:
        node["children"] = children
    elif node["role"] in ("text", "static", "label", "paragraph", "section", "heading", "timer", "status bar"):
        text = text_of(acc)
        if text and text.strip() and text != node["name"]:
            node["text"] = text
    return node


def main():
    pid = int(sys.argv[1])
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is None:
            continue
        try:
            if app.get_process_id() == pid:
                print(json.dumps(walk(app), ensure_ascii=False))
                return 0
        except Exception:
            continue
    print(json.dumps(None))
    return 1


if __name__ == "__main__":
    sys.exit(main())
