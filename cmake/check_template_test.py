#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later

"""Checks that check_template.py tells a template that matches the sources from one that does not."""

import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_template.py")

SOURCE = r'''
#include "i18n.h"
const char* const REASON = tr_noop("Read-only location");
static const PluralKey AGE = trn_noop("%s d ago", "%s d ago");
void show(int n) {
  tr("Cancel");
  I18n::instance().trf("%s freed", "1 MB");
  I18n::instance().trnf("%s file", "%s files", n, "3");
  trn("Remove it", "Remove them", n);
  tr(REASON);  // not a literal: nothing to extract
}
'''

DESKTOP = """[Desktop Entry]
Name=Brellvane
GenericName=Disk Space Cleaner
Comment=Find what tools leave behind
Exec=brellvane
"""

METAINFO = """<?xml version="1.0" encoding="UTF-8"?>
<component type="desktop-application">
  <id>org.example.brellvane</id>
  <name translate="no">Brellvane</name>
  <summary>Find what tools leave behind</summary>
  <description><p>It removes what you select.</p></description>
</component>
"""

ENTRIES = {
    "Cancel": None, "%s freed": None, "Read-only location": None,
    "%s file": "%s files", "Remove it": "Remove them", "%s d ago": "%s d ago",
    "Disk Space Cleaner": None, "Find what tools leave behind": None, "It removes what you select.": None,
}


def pot(entries):
    out = ['msgid ""\nmsgstr ""\n"Content-Type: text/plain; charset=UTF-8\\n"\n']
    for msgid, plural in entries.items():
        if plural is None:
            out.append(f'msgid "{msgid}"\nmsgstr ""\n')
        else:
            out.append(f'msgid "{msgid}"\nmsgid_plural "{plural}"\nmsgstr[0] ""\nmsgstr[1] ""\n')
    return "\n".join(out)


class CheckTemplate(unittest.TestCase):
    def run_checker(self, entries):
        with tempfile.TemporaryDirectory() as root:
            os.mkdir(os.path.join(root, "src"))
            os.mkdir(os.path.join(root, "po"))
            os.mkdir(os.path.join(root, "data"))
            for path, text in (("src/show.cpp", SOURCE), ("data/brellvane.desktop.in", DESKTOP),
                               ("data/brellvane.metainfo.xml.in", METAINFO)):
                with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                    f.write(text)
            with open(os.path.join(root, "po", "brellvane.pot"), "w", encoding="utf-8") as f:
                f.write(pot(entries))
            result = subprocess.run([sys.executable, CHECKER, root], capture_output=True, text=True)
            return result.returncode, result.stderr

    def test_matching_template_passes(self):
        code, err = self.run_checker(ENTRIES)
        self.assertEqual(code, 0, err)

    def test_differences_are_named(self):
        cases = {
            "text used but not a key": (dict((k, v) for k, v in ENTRIES.items() if k != "Cancel"),
                                        "'Cancel' is used in src/ or data/ but is not in po/brellvane.pot"),
            "desktop text not a key": (dict((k, v) for k, v in ENTRIES.items() if k != "Disk Space Cleaner"),
                                       "'Disk Space Cleaner' is used"),
            "metainfo text not a key": (dict((k, v) for k, v in ENTRIES.items() if k != "It removes what you select."),
                                        "'It removes what you select.' is used"),
            "marked text not a key": (dict((k, v) for k, v in ENTRIES.items() if k != "Read-only location"),
                                      "'Read-only location' is used"),
            "plural missing": (dict(ENTRIES, **{"%s file": None}), "'%s file' has the plural '%s files' in src/"),
            "plural differs": (dict(ENTRIES, **{"Remove it": "Remove those"}), "'Remove them' in src/"),
            "key no longer used": (dict(ENTRIES, **{"Old text": None}), "'Old text' is in po/brellvane.pot but no longer used"),
        }
        for name, (entries, fragment) in cases.items():
            with self.subTest(name):
                code, err = self.run_checker(entries)
                self.assertEqual(code, 1, err)
                self.assertIn(fragment, err)


if __name__ == "__main__":
    unittest.main()
