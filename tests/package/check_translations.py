#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The installed desktop entry and metainfo as a desktop in German, Arabic
and Japanese reads them: GLib's own desktop-entry reader, run in each
language, gives a generic name, a comment and keywords of that language
(not the English ones, in the language's script), and the metainfo holds a
translated summary and a translation of every paragraph and list item of
its description and of every screenshot caption.

Usage: check_translations.py DESKTOP_FILE METAINFO_FILE
"""

import os
import subprocess
import sys
import xml.etree.ElementTree as ET

XML_LANG = "{http://www.w3.org/XML/1998/namespace}lang"
# A character each language's texts must hold: its script.
SCRIPTS = {
    "de": lambda text: any(c in "äöüßÄÖÜ" for c in text) or text.isascii(),
    "ar": lambda text: any("\u0600" <= c <= "\u06ff" for c in text),
    "ja": lambda text: any("\u3040" <= c <= "\u30ff" or "\u4e00" <= c <= "\u9fff" for c in text),
}

READ_ENTRY = """
import sys
import gi
gi.require_version("Gio", "2.0")
from gi.repository import Gio
entry = Gio.DesktopAppInfo.new_from_filename(sys.argv[1])
print(entry.get_generic_name())
print(entry.get_description())
print(";".join(entry.get_keywords()))
"""


def fail(message):
    print(f"FAIL: {message}", file=sys.stderr)
    sys.exit(1)


def entry_texts(desktop, language):
    environment = dict(os.environ, LANGUAGE=language, LANG="C.UTF-8", LC_ALL="C.UTF-8")
    result = subprocess.run([sys.executable, "-c", READ_ENTRY, desktop], capture_output=True, text=True,
                            env=environment)
    if result.returncode != 0:
        fail(f"GLib does not read {desktop}: {result.stderr.strip()}")
    return result.stdout.rstrip("\n").split("\n")


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip().split("\n")[-1], file=sys.stderr)
        return 2
    desktop, metainfo = argv[1], argv[2]
    english = entry_texts(desktop, "en")
    for language, in_script in SCRIPTS.items():
        for field, text, original in zip(("GenericName", "Comment", "Keywords"), entry_texts(desktop, language),
                                         english):
            if not text or text == original or not in_script(text):
                fail(f"the desktop entry's {field} in {language} is {text!r}")

    root = ET.parse(metainfo).getroot()
    summaries = {e.get(XML_LANG): e.text for e in root.findall("summary")}
    translatable = [root.findall(path) for path in ("description/p", "description/ul/li", "screenshots/screenshot/caption")]
    for language, in_script in SCRIPTS.items():
        summary = summaries.get(language)
        if not summary or summary == summaries.get(None) or not in_script(summary):
            fail(f"the metainfo's summary in {language} is {summary!r}")
        for elements in translatable:
            originals = [e for e in elements if e.get(XML_LANG) is None]
            translations = [e for e in elements if e.get(XML_LANG) == language]
            if len(translations) != len(originals) or not all(in_script(e.text or "") for e in translations):
                fail(f"the metainfo lacks {language} for some of: {[e.text for e in originals]}")
    print("translations: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
