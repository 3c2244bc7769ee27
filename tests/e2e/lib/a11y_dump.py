#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Prints what a screen reader finds in the running program's window, one
# line per accessible object below it: ROLE TAB NAME TAB DESCRIPTION TAB X Y W H TAB
# "checked" or nothing TAB "unavailable" or nothing TAB "expanded", "collapsed"
# or nothing (window coordinates). Waits up to ten seconds (times E2E_SLACK) for the program to appear on the
# accessibility bus; exits 1 when it does not.
import os
import sys
import time

import pyatspi

# GTK names the application on the accessibility bus by its program name,
# which is the application id.
APP_ID = "org.example.brellvane"


def find_canvas():
    for app in pyatspi.Registry.getDesktop(0):
        if app is None or app.name != APP_ID:
            continue
        found = pyatspi.findDescendant(
            app, lambda a: a.getRole() == pyatspi.ROLE_PANEL and a.name == "Brellvane", breadth_first=True)
        if found is not None:
            return found
    return None


def walk(acc, out):
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is None:
            continue
        e = child.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
        name = (child.name or "").replace("\t", " ").replace("\n", " ")
        description = (child.description or "").replace("\t", " ").replace("\n", " ")
        checked = "checked" if child.getState().contains(pyatspi.STATE_CHECKED) else ""
        unavailable = "" if child.getState().contains(pyatspi.STATE_SENSITIVE) else "unavailable"
        expanded = ""
        if child.getState().contains(pyatspi.STATE_EXPANDABLE):
            expanded = "expanded" if child.getState().contains(pyatspi.STATE_EXPANDED) else "collapsed"
        out.append(f"{child.getRoleName()}\t{name}\t{description}\t{e.x} {e.y} {e.width} {e.height}\t{checked}"
                   f"\t{unavailable}\t{expanded}")
        walk(child, out)


end = time.time() + 10 * int(os.environ.get("E2E_SLACK", "1"))
while True:
    try:
        canvas = find_canvas()
        if canvas is not None:
            lines = []
            walk(canvas, lines)
            print("\n".join(lines))
            sys.exit(0)
    except Exception:
        pass
    if time.time() > end:
        sys.exit(1)
    time.sleep(0.1)
