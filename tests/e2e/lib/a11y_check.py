#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Reads the running program through the accessibility bus, the way a screen
# reader does, and drives it through the actions it exposes.
#   a11y_check.py journey REGISTRY   the English checks and the delete journey
#   a11y_check.py arabic             the names in Arabic
#   a11y_check.py make-hostile-home HOME   names no text may hold as they are
#   a11y_check.py hostile HOME       those names read while every list scrolls
# Prints one line per check and ends with "N passed, N failed".
import os
import sys
import time

import pyatspi
from gi.repository import GLib

# GTK names the application on the accessibility bus by its program name,
# which is the application id.
APP_ID = "org.example.brellvane"

passed = 0
failed = 0


def check(ok, what):
    global passed, failed
    if ok:
        passed += 1
        print("ok:", what)
    else:
        failed += 1
        print("FAIL:", what)
    return ok


def pump(seconds):
    end = time.time() + seconds
    context = GLib.MainContext.default()
    while time.time() < end:
        while context.iteration(False):
            pass
        time.sleep(0.02)


# Limits are what an idle machine needs; CI may be slower by E2E_SLACK.
SLACK = int(os.environ.get("E2E_SLACK", "1"))


def wait_for(predicate, seconds=10):
    end = time.time() + seconds * SLACK
    while time.time() < end:
        try:
            value = predicate()
            if value:
                return value
        except Exception:
            pass
        pump(0.1)
    return None


def find_app():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.name == APP_ID:
            return app
    return None


def canvas_of(app):
    return pyatspi.findDescendant(app, lambda a: a.getRole() == pyatspi.ROLE_PANEL and a.name == "Brellvane",
                                  breadth_first=True)


def children(acc):
    return [acc.getChildAtIndex(i) for i in range(acc.childCount)]


def by_id(parent, ident):
    for child in children(parent):
        if child.accessibleId == ident:
            return child
        if child.getRole() in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_LIST):
            found = by_id(child, ident)
            if found is not None:
                return found
    return None


def entry_list(canvas):
    """The list of the open category's entries (or the manual rows), or None."""
    return next((c for c in children(canvas) if c.getRole() == pyatspi.ROLE_LIST), None)


def shown_entries(canvas):
    """The entries of the list that are on screen, in order."""
    entries = entry_list(canvas)
    return [] if entries is None else [c for c in children(entries) if has(c, pyatspi.STATE_SHOWING)]


def extents(acc):
    e = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return e.x, e.y, e.width, e.height


def has(acc, state):
    return acc.getState().contains(state)


def label_names(parent):
    return [c.name for c in children(parent) if c.getRole() == pyatspi.ROLE_LABEL]


SPECIFIC = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_PAGE_TAB, pyatspi.ROLE_RADIO_BUTTON,
    pyatspi.ROLE_LINK, pyatspi.ROLE_ENTRY, pyatspi.ROLE_LIST_ITEM,
}


def dump(parent, where, depth=1):
    """Appends the tree under parent to the file A11Y_DUMP names, if any."""
    path = os.environ.get("A11Y_DUMP")
    if not path:
        return
    with open(path, "a") as out:
        if depth == 1:
            out.write(f"== {where}\n")
        for c in children(parent):
            states = [n for n, s in (("checked", pyatspi.STATE_CHECKED), ("selected", pyatspi.STATE_SELECTED),
                                     ("focused", pyatspi.STATE_FOCUSED)) if has(c, s)]
            extra = f" -- {c.description}" if c.description else ""
            out.write(f"{'  ' * depth}{c.getRoleName()} {c.name!r} [{c.accessibleId}] {','.join(states)}{extra}\n")
            dump(c, where, depth + 1)


def lint(parent, window, where):
    """Every control has a name, a specific role and extents inside the
    window, and the child found at its centre is that control."""
    controls = [c for c in children(parent) if c.getRole() not in (pyatspi.ROLE_LABEL, pyatspi.ROLE_STATUS_BAR)]
    # A list stands for its entries; those on screen are checked as controls.
    lists = [c for c in controls if c.getRole() == pyatspi.ROLE_LIST]
    bad_lists = [c.accessibleId for c in lists if not has(c, pyatspi.STATE_MANAGES_DESCENDANTS)]
    check(not bad_lists, f"{where}: every list makes its entries on demand {bad_lists}")
    controls = [c for c in controls if c.getRole() != pyatspi.ROLE_LIST]
    for entries in lists:
        controls += [c for c in children(entries) if has(c, pyatspi.STATE_SHOWING)]
    if parent.getRole() != pyatspi.ROLE_DIALOG:
        for dialog in [c for c in controls if c.getRole() == pyatspi.ROLE_DIALOG]:
            lint(dialog, window, where + " dialog")
        controls = [c for c in controls if c.getRole() != pyatspi.ROLE_DIALOG]
    check(len(controls) > 0, f"{where}: controls are exposed ({len(controls)})")
    dump(parent, where)
    canvas_component = parent.queryComponent()
    wx, wy, ww, wh = window
    bad = []
    for c in controls:
        x, y, w, h = extents(c)
        if not c.name.strip():
            bad.append(f"{c.accessibleId} has no name")
        if c.getRole() not in SPECIFIC:
            bad.append(f"{c.accessibleId} has role {c.getRoleName()}")
        if c.queryAction().nActions < 1 and has(c, pyatspi.STATE_SENSITIVE):
            bad.append(f"{c.accessibleId} has no action")
        if not (w > 0 and h > 0 and x >= wx and y >= wy and x + w <= wx + ww and y + h <= wy + wh):
            bad.append(f"{c.accessibleId} lies at {x},{y} {w}x{h}, outside the window {window}")
            continue
        hit = canvas_component.getAccessibleAtPoint(x + w // 2, y + h // 2, pyatspi.DESKTOP_COORDS)
        if hit is None or hit.accessibleId != c.accessibleId:
            bad.append(f"at the centre of {c.accessibleId} is {hit.accessibleId if hit else None}")
    check(not bad, f"{where}: names, roles, actions, extents and hit tests agree" + ("; " + "; ".join(bad[:6]) if bad else ""))


class Events:
    def __init__(self):
        self.seen = []
        self.types = ["object:children-changed", "object:state-changed", "object:property-change:accessible-name",
                      "object:property-change:accessible-description", "object:bounds-changed",
                      "object:active-descendant-changed", "object:text-changed", "object:text-caret-moved"]
        self.spoken = []
        pyatspi.Registry.registerEventListener(self.on_event, *self.types)

    def on_event(self, event):
        try:
            app = event.source.getApplication()
            if app is None or app.name != APP_ID:
                return
        except Exception:
            pass
        self.seen.append(f"{event.type} {event.detail1}")
        # What a screen reader speaks: text arriving in a live node.
        try:
            if event.type.startswith("object:text-changed:insert"):
                live = dict(a.split(":", 1) for a in event.source.getAttributes()).get("container-live")
                if live:
                    self.spoken.append((live, event.source.getRoleName(), str(event.any_data)))
        except Exception:
            pass

    def take_spoken(self):
        spoken, self.spoken = self.spoken, []
        return spoken

    def take(self):
        seen, self.seen = self.seen, []
        return seen


def window_extents(app):
    frame = pyatspi.findDescendant(app, lambda a: a.getRole() == pyatspi.ROLE_FRAME, breadth_first=True)
    return extents(frame)


def journey(registry):
    app = wait_for(find_app, 20)
    if not check(app is not None, "the program is on the accessibility bus"):
        return
    canvas = wait_for(lambda: canvas_of(app))
    if not check(canvas is not None, "its window holds the canvas panel"):
        return
    events = Events()
    # The scan of the small home ends quickly; the toolbar offers Rescan then.
    check(wait_for(lambda: by_id(canvas, "Rescan:0"), 20) is not None, "the scan ends: Rescan is offered")
    frame = pyatspi.findDescendant(app, lambda a: a.getRole() == pyatspi.ROLE_FRAME, breadth_first=True)
    wait_for(lambda: has(frame, pyatspi.STATE_ACTIVE))
    window = window_extents(app)
    pump(1.0)
    lint(canvas, window, "overview")
    overview = by_id(canvas, "SelectOverview:0")
    check(overview is not None and overview.getRole() == pyatspi.ROLE_PAGE_TAB and has(overview, pyatspi.STATE_SELECTED),
          "the Overview tab is there and selected")
    rescan = by_id(canvas, "Rescan:0")
    check(rescan.name == "Rescan" and rescan.getRole() == pyatspi.ROLE_PUSH_BUTTON, f"Rescan's name: {rescan.name!r}")
    labels = label_names(canvas)
    check("TO BE FREED" in labels, f"the footer's heading is a label ({len(labels)} labels)")
    check(any("selected" in l for l in labels), "the selection line is a label")

    # A rescan through its action ends with one polite announcement.
    events.take_spoken()
    rescan.queryAction().doAction(0)
    spoken = wait_for(lambda: [s for s in events.spoken if s[2].startswith("Scan finished: ")], 20)
    check(spoken and len(spoken) == 1 and spoken[0][0] == "polite" and spoken[0][1] == "status bar"
          and spoken[0][2].endswith(" found"), f"the scan's end is announced once, politely: {events.spoken}")
    # The button was Cancel while the scan ran: the Rescan now shown is a new object.
    rescan = wait_for(lambda: by_id(canvas, "Rescan:0"), 20)
    pump(0.5)

    # A run of redraws that change nothing seen: the pointer moving between
    # two toolbar buttons changes only the hover.
    events.take()
    events.take_spoken()
    xs, ys, ws, hs = extents(by_id(canvas, "About:0"))
    xt, yt, wt, ht = extents(rescan)
    for i in range(10):
        x, y = (xs + ws // 2, ys + hs // 2) if i % 2 == 0 else (xt + wt // 2, yt + ht // 2)
        pyatspi.Registry.generateMouseEvent(x, y, pyatspi.MOUSE_ABS)
        pump(0.2)
    quiet = events.take()
    check(not quiet, f"ten redraws with nothing changed send no events: {quiet[:5]}")
    check(not events.take_spoken(), "and announce nothing")

    # Selecting a category through its action.
    category = next((c for c in children(canvas) if (c.accessibleId or "").startswith("SelectCategory:")), None)
    if not check(category is not None, "a category tab is exposed"):
        return
    name = category.name
    check(category.queryAction().getName(0) == "click", "its action is click")
    category.queryAction().doAction(0)
    check(wait_for(lambda: has(category, pyatspi.STATE_SELECTED)), f"doAction selects {name!r}")
    check(wait_for(lambda: not has(overview, pyatspi.STATE_SELECTED)), "and the Overview tab no longer is")
    entries = wait_for(lambda: [c for c in shown_entries(canvas) if c.getRole() == pyatspi.ROLE_CHECK_BOX])
    if not check(entries and len(entries) == 3, f"the three entries arrive as check boxes ({len(entries or [])})"):
        return
    check(entry_list(canvas).childCount == 3 and entry_list(canvas).name == name,
          f"they are the children of a list named {name!r}")
    pump(0.5)
    arrived = events.take()
    check(any(e.startswith("object:children-changed:add") for e in arrived), "their arrival is signalled")
    lint(canvas, window, "detail")
    cache = next(c for c in entries if c.name == "cache")
    check(os.path.join(registry, "cache") in cache.description, f"the entry describes its path: {cache.description!r}")

    # Toggling an entry flips its checked state and changes the footer.
    footer_before = sorted(label_names(canvas))
    check(not has(cache, pyatspi.STATE_CHECKED), "the cache entry starts unchecked")
    clean = by_id(canvas, "Clean:0")
    check(clean is not None and not has(clean, pyatspi.STATE_SENSITIVE) and clean.queryAction().nActions == 0,
          "the delete button is there but not available")
    cache.queryAction().doAction(0)
    check(wait_for(lambda: has(cache, pyatspi.STATE_CHECKED)), "doAction checks it")
    check(wait_for(lambda: "1 item selected" in label_names(canvas)), "the footer reads 1 item selected")
    check(sorted(label_names(canvas)) != footer_before, "the footer's text changed")
    pump(0.3)
    check(any("state-changed:checked 1" in e for e in events.take()), "the change is signalled")

    # Delete: the dialog comes with its buttons; cancel deletes nothing.
    check(wait_for(lambda: has(clean, pyatspi.STATE_SENSITIVE)) and clean.name == "Delete permanently",
          "the delete button becomes available")
    clean.queryAction().doAction(0)
    dialog = wait_for(lambda: next((c for c in children(canvas) if c.getRole() == pyatspi.ROLE_DIALOG), None))
    if not check(dialog is not None, "the delete action opens a dialog"):
        return
    check(canvas.childCount == 1, f"while it is open only the dialog is exposed ({canvas.childCount} children)")
    check(dialog.name == "Delete permanently?" and has(dialog, pyatspi.STATE_MODAL), f"the dialog: {dialog.name!r}")
    check(dialog.description.startswith("1 item · ") and "KB" in dialog.description, f"its message says what goes: {dialog.description!r}")
    buttons = [c for c in children(dialog) if c.getRole() == pyatspi.ROLE_PUSH_BUTTON]
    check(sorted(b.name for b in buttons) == ["Cancel", "Delete permanently"], f"its buttons: {[b.name for b in buttons]}")
    lint(dialog, window, "dialog")
    cancel = next(b for b in buttons if b.name == "Cancel")
    check(wait_for(lambda: has(cancel, pyatspi.STATE_FOCUSED)), "the focus is on Cancel")
    cancel.queryAction().doAction(0)
    check(wait_for(lambda: by_id(canvas, "Clean:0")), "Cancel closes the dialog")
    check(has(cache, pyatspi.STATE_CHECKED) and not pyatspi.STATE_DEFUNCT in cache.getState().getStates(),
          "the entry object the client held is still valid and checked")
    for name in ("cache", "index", "src"):
        check(os.path.exists(os.path.join(registry, name)), f"{name} is still on disk")

    overlays(canvas, window)

    # The ticked entry deleted through the dialog: its result is announced.
    events.take_spoken()
    by_id(canvas, "Clean:0").queryAction().doAction(0)
    dialog = wait_for(lambda: next((c for c in children(canvas) if c.getRole() == pyatspi.ROLE_DIALOG), None))
    if not check(dialog is not None, "the delete dialog opens again"):
        return
    next(b for b in children(dialog) if b.name == "Delete permanently").queryAction().doAction(0)
    spoken = wait_for(lambda: [s for s in events.spoken if s[2].endswith(" freed")], 20)
    check(spoken and len(spoken) == 1 and spoken[0][0] == "polite", f"the clean's result is announced: {events.spoken}")
    check(not os.path.exists(os.path.join(registry, "cache")), "the ticked entry is gone from disk")
    check(os.path.exists(os.path.join(registry, "index")), "the others are not")


def open_overlay(canvas, ident, name):
    by_id(canvas, ident).queryAction().doAction(0)
    dialog = wait_for(lambda: next((c for c in children(canvas) if c.getRole() == pyatspi.ROLE_DIALOG and c.name == name),
                                   None))
    check(dialog is not None, f"{ident} opens the {name} panel as a dialog")
    return dialog


def close_overlay(canvas, dialog, then):
    name = dialog.name
    by_id(dialog, "CloseOverlay:0").queryAction().doAction(0)
    return check(wait_for(then), f"its Close button leaves {name}")


def overlays(canvas, window):
    about = open_overlay(canvas, "About:0", "About")
    if about is None:
        return
    lint(about, window, "About")
    links = [c for c in children(about) if c.getRole() == pyatspi.ROLE_LINK]
    check(len(links) == 2 and all(l.name for l in links), f"About has its two links: {[l.name for l in links]}")
    check("Brellvane" in label_names(about), "the product's name is a label of the About panel")
    close_overlay(canvas, about, lambda: by_id(canvas, "Rescan:0"))

    settings = open_overlay(canvas, "AppMenu:0", "Settings")
    if settings is None:
        return
    lint(settings, window, "Settings")
    themes = {c.accessibleId: c for c in children(settings) if c.getRole() == pyatspi.ROLE_RADIO_BUTTON}
    check(sorted(t.name for t in themes.values()) == ["Automatic", "Dark", "Light"], f"the theme choices: {sorted(themes)}")
    check([t.name for t in themes.values() if has(t, pyatspi.STATE_CHECKED)] == ["Light"],
          "Light, the default, is the one checked theme")
    themes["SettingsTheme:102"].queryAction().doAction(0)
    check(wait_for(lambda: has(themes["SettingsTheme:102"], pyatspi.STATE_CHECKED)
                   and not has(themes["SettingsTheme:101"], pyatspi.STATE_CHECKED)), "choosing Dark moves the check")
    field = by_id(settings, "EditFileManager:0")
    check(field is not None and field.getRole() == pyatspi.ROLE_ENTRY and field.name == "File manager"
          and field.queryText().characterCount == 0, "the command field is an empty entry named File manager")
    check("Projects folder" in label_names(settings), "the panel's headings are labels")
    # Typing into the field: the text and the caret are signalled as they change.
    typing = Events()
    field.queryAction().doAction(0)
    pump(0.5)
    os.system("xdotool type --delay 60 nemo")
    check(wait_for(lambda: field.queryText().getText(0, -1) == "nemo"), "what is typed reaches the field's text")
    pump(0.5)
    carets = [e for e in typing.seen if e.startswith("object:text-caret-moved")]
    inserted = [e for e in typing.seen if e.startswith("object:text-changed:insert")]
    check(len(carets) >= 4 and len(inserted) >= 4, f"each key moves the caret and inserts text: {typing.seen[:12]}")
    check(field.queryText().caretOffset == 4, f"the caret is after the text ({field.queryText().caretOffset})")
    _, start, end = field.queryText().getAttributeRun(1, False)
    check((start, end) == (0, 4), f"the text is one run ({start}, {end})")
    language = open_overlay(canvas, "OpenLanguage:0", "Language")
    if language is not None:
        choices = [c for c in children(language) if c.getRole() == pyatspi.ROLE_RADIO_BUTTON]
        check(len(choices) > 40 and "Deutsch" in [c.name for c in choices], f"the language choices ({len(choices)})")
        check([c.name for c in choices if has(c, pyatspi.STATE_CHECKED)] == ["Automatic"], "Automatic is checked")
        lint(language, window, "Language")
        close_overlay(canvas, language,
                      lambda: next((c for c in children(canvas) if c.getRole() == pyatspi.ROLE_DIALOG and c.name == "Settings"), None))
    settings = next((c for c in children(canvas) if c.name == "Settings"), None)
    if settings is not None:
        close_overlay(canvas, settings, lambda: by_id(canvas, "Rescan:0"))


def arabic():
    app = wait_for(find_app, 20)
    if not check(app is not None, "the program is on the accessibility bus"):
        return
    canvas = wait_for(lambda: canvas_of(app))
    check(wait_for(lambda: by_id(canvas, "Rescan:0"), 20) is not None, "the scan ends")
    expected = {"Rescan:0": "إعادة الفحص", "SelectOverview:0": "نظرة عامة", "About:0": "عن التطبيق"}
    for ident, name in expected.items():
        acc = by_id(canvas, ident)
        check(acc is not None and acc.name == name, f"{ident} is named {name!r}: {acc.name if acc else None!r}")
    window = window_extents(app)
    lint(canvas, window, "Arabic overview")
    # Mirrored: the sidebar's tab lies right of the toolbar's first button.
    tab = extents(by_id(canvas, "SelectOverview:0"))
    about = extents(by_id(canvas, "About:0"))
    check(tab[0] > window[0] + window[2] // 2 and about[0] < window[0] + window[2] // 2,
          "the sidebar is on the right, the toolbar's buttons on the left")


# Folder and file names the file system may hold, and how the program
# writes them: the same escaped form on screen, on the bus and in the CLI.
HOSTILE = [
    (b"caf\xe9-site", r"caf\xe9-site"),
    (b"weird\nproject", r"weird\nproject"),
    (b"tab\tbed", r"tab\tbed"),
    (b"\x1b[31mred", r"\x1b[31mred"),
    (b"c1\xc2\x9b", r"c1\xc2\x9b"),
    ("invoice\u202efdp".encode(), r"invoice\xe2\x80\xaefdp"),
    ("closes\u2069isolate".encode(), r"closes\xe2\x81\xa9isolate"),
    ("line\u2028break".encode(), r"line\xe2\x80\xa8break"),
    (b"surrogate\xed\xa0\x80", r"surrogate\xed\xa0\x80"),
    (b"back\\slash", r"back\\slash"),
    ("\u65e5\u672c\u8a9e-app".encode(), "\u65e5\u672c\u8a9e-app"),
    (b"n" * 200 + b"\xff", "n" * 200 + r"\xff"),
]


def make_hostile_home(home):
    """Projects and npm logs under every name of the table, and one project
    whose path runs to about 1,000 bytes."""
    home = os.fsencode(home)
    projects = [os.path.join(home, b"code", raw) for raw, _ in HOSTILE]
    projects.append(os.path.join(home, b"code", b"d" * 240, b"e" * 240, b"p" * 240))
    for project in projects:
        modules = os.path.join(project, b"node_modules")
        os.makedirs(os.path.join(modules, b"left-pad"))
        with open(os.path.join(project, b"package.json"), "w") as f:
            f.write('{"name": "app"}')
        with open(os.path.join(modules, b".package-lock.json"), "w") as f:
            f.write('{"lockfileVersion": 3}')
        with open(os.path.join(modules, b"left-pad", b"index.js"), "wb") as f:
            f.write(os.urandom(20000))
    logs = os.path.join(home, b".npm", b"_logs")
    os.makedirs(logs)
    for raw, _ in HOSTILE:
        with open(os.path.join(logs, raw + b".log"), "wb") as f:
            f.write(os.urandom(5000))


def entry_count(canvas):
    """The count the category's summary line gives, or None before it shows."""
    for name in label_names(canvas):
        words = name.split(" ")
        if len(words) > 2 and words[1] in ("entry", "entries") and words[0].isdigit():
            return int(words[0])
    return None


def read_while_scrolling(canvas, tab):
    """Selects a category and wheels its list from the top to the end while
    reading every entry the tree shows; returns {id: (name, description)}."""
    tab.queryAction().doAction(0)
    if not wait_for(lambda: has(tab, pyatspi.STATE_SELECTED)):
        return None
    count = wait_for(lambda: entry_count(canvas))
    if count is None:
        return {}
    seen = {}
    last = f"ToggleItem:{count - 1}"
    for _ in range(4 * count):
        boxes = [c for c in shown_entries(canvas) if c.getRole() == pyatspi.ROLE_CHECK_BOX]
        for b in boxes:
            seen[b.accessibleId] = (b.name, b.description)
        if last in seen or not boxes:
            break
        top_id, top = boxes[0].accessibleId, extents(boxes[0])
        x, y, w, h = top
        os.system(f"xdotool mousemove {x + w // 2} {y + h // 2} click 5")
        # The list has moved once its first card has, or has left the tree.
        wait_for(lambda: by_id(canvas, top_id) is None or extents(by_id(canvas, top_id)) != top, 5)
    return seen


def hostile(home):
    app = wait_for(find_app, 20)
    if not check(app is not None, "the program is on the accessibility bus"):
        return
    canvas = wait_for(lambda: canvas_of(app))
    if not check(canvas is not None, "its window holds the canvas panel"):
        return
    check(wait_for(lambda: by_id(canvas, "Rescan:0"), 30) is not None, "the scan ends: Rescan is offered")
    tabs = [c for c in children(canvas) if (c.accessibleId or "").startswith("SelectCategory:")]
    check(len(tabs) >= 2, f"the categories are listed: {[t.name for t in tabs]}")
    names = []
    for tab in tabs:
        title = tab.name
        seen = read_while_scrolling(canvas, tab)
        if not check(seen, f"{title}: its entries are read from the top to the end ({len(seen or {})})"):
            continue
        count = entry_count(canvas)
        check(len(seen) == count, f"{title}: every one of its {count} entries was in the tree once")
        names += [n for n, _ in seen.values()]
        lint(canvas, window_extents(app), f"{title} scrolled to its end")
    for _, shown in HOSTILE:
        check(shown + "/node_modules" in names, f"the project is named {shown[:60]!r}/node_modules")
        check(shown + ".log" in names, f"the log is named {shown[:60]!r}.log")
    check(any(n.startswith("p" * 240) or "p" * 240 in n for n in names), "the project with the long path is listed")
    check(by_id(canvas, "Rescan:0") is not None, "the program still answers")


LONG_LOGS = 1200


def make_long_home(home):
    """npm logs enough for a list far longer than the window."""
    logs = os.path.join(home, ".npm", "_logs")
    os.makedirs(logs)
    for i in range(LONG_LOGS):
        with open(os.path.join(logs, f"{i:04d}-debug.log"), "w") as f:
            f.write("x" * (100 + i))


def long_list(home):
    """Every entry is in the tree: the 1,000th, far out of view, is reached
    through the list, ticked through its action and scrolled into view."""
    app = wait_for(find_app, 20)
    if not check(app is not None, "the program is on the accessibility bus"):
        return
    canvas = wait_for(lambda: canvas_of(app))
    if not check(canvas is not None, "its window holds the canvas panel"):
        return
    check(wait_for(lambda: by_id(canvas, "Rescan:0"), 30) is not None, "the scan ends: Rescan is offered")
    tab = next((c for c in children(canvas) if (c.accessibleId or "").startswith("SelectCategory:")
                and c.name == "npm logs"), None)
    if not check(tab is not None, "the npm logs are listed"):
        return
    tab.queryAction().doAction(0)
    entries = wait_for(lambda: entry_list(canvas))
    if not check(entries is not None, "the category's entries are a list"):
        return
    check(has(entries, pyatspi.STATE_MANAGES_DESCENDANTS), "the list makes its entries on demand")
    check(entries.childCount == LONG_LOGS, f"it counts every entry: {entries.childCount}")
    shown = shown_entries(canvas)
    check(0 < len(shown) < 30, f"only a window's worth is on screen ({len(shown)})")
    entry = entries.getChildAtIndex(999)
    if not check(entry is not None and entry.getRole() == pyatspi.ROLE_CHECK_BOX, "the 1,000th entry is a check box"):
        return
    check(entry.getIndexInParent() == 999, f"it knows its place: {entry.getIndexInParent()}")
    check(not has(entry, pyatspi.STATE_SHOWING), "it is out of view")
    path = os.path.join(home, ".npm", "_logs", entry.name)
    check(entry.name.endswith("-debug.log") and path in entry.description and os.path.exists(path),
          f"it is named and described from the model: {entry.name!r}, {entry.description[:80]!r}")
    check(entries.getChildAtIndex(999).accessibleId == entry.accessibleId == "ToggleItem:999",
          "asked again, it is the same entry")
    check(entries.getChildAtIndex(LONG_LOGS) is None, "there is none beyond the last")
    check(not has(entry, pyatspi.STATE_CHECKED), "it starts unchecked")
    entry.queryAction().doAction(0)
    check(wait_for(lambda: has(entry, pyatspi.STATE_CHECKED)), "its action ticks it")
    check(wait_for(lambda: "1 item selected" in label_names(canvas)), "the footer reads 1 item selected")
    check(wait_for(lambda: has(entry, pyatspi.STATE_SHOWING)), "and it is scrolled into view")
    check(any(c.accessibleId == "ToggleItem:999" for c in shown_entries(canvas)), "among the entries on screen")
    lint(canvas, window_extents(app), "a long list scrolled to its 1,000th entry")


if __name__ == "__main__":
    mode = sys.argv[1]
    if mode == "journey":
        journey(sys.argv[2])
    elif mode == "arabic":
        arabic()
    elif mode == "make-hostile-home":
        make_hostile_home(sys.argv[2])
        sys.exit(0)
    elif mode == "make-long-home":
        make_long_home(sys.argv[2])
        sys.exit(0)
    elif mode == "long":
        long_list(sys.argv[2])
    elif mode == "hostile":
        hostile(sys.argv[2])
    print(f"{passed} passed, {failed} failed")
    sys.exit(1 if failed or not passed else 0)
