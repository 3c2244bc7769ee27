#!/usr/bin/env python3
"""Checks that gen_i18n_data.py refuses every kind of broken PO file."""

import os
import subprocess
import sys
import tempfile
import unittest

GENERATOR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "gen_i18n_data.py")

HEADER = 'msgid ""\nmsgstr ""\n"Content-Type: text/plain; charset=UTF-8\\n"\n\n'
POT = HEADER + ('#, c-format\nmsgid "%s files"\nmsgstr ""\n\n'
                '#, c-format\nmsgid "%s item(s) · %s"\nmsgstr ""\n\n'
                'msgid "Cancel"\nmsgstr ""\n\n'
                'msgid "Build output"\nmsgstr ""\n')
EN = HEADER + ('msgid "%s files"\nmsgstr "%s files"\n\n'
               'msgid "%s item(s) · %s"\nmsgstr "%s item(s) · %s"\n\n'
               'msgid "Cancel"\nmsgstr "Cancel"\n\n'
               'msgid "Build output"\nmsgstr "Build output"\n')
DE = HEADER + ('#, c-format\nmsgid "%s files"\nmsgstr "%s Dateien"\n\n'
               '#, c-format\nmsgid "%s item(s) · %s"\nmsgstr ""\n"%s Element(e) · "\n"%s"\n\n'
               '#, fuzzy\nmsgid "Cancel"\nmsgstr "Abbr."\n\n'
               '# translator comment\nmsgid "Build output"\nmsgstr "Build-\\"Ausgabe\\""\n\n'
               '#~ msgid "Old key"\n#~ msgstr "Alter Schlüssel"\n')
LANGUAGES = "# comment\nde\tDeutsch\tltr\nen\tEnglish\tltr\n"


class Generator(unittest.TestCase):
    def run_generator(self, files):
        with tempfile.TemporaryDirectory() as root:
            po = os.path.join(root, "po")
            os.mkdir(po)
            for name, content in files.items():
                if content is not None:
                    with open(os.path.join(po, name), "wb") as f:
                        f.write(content.encode("utf-8") if isinstance(content, str) else content)
            out = os.path.join(root, "generated", "i18n_data.h")
            result = subprocess.run([sys.executable, GENERATOR, po, out], capture_output=True, text=True)
            header = open(out, encoding="utf-8").read() if os.path.exists(out) else None
            leftovers = [n for n in os.listdir(os.path.dirname(out))] if os.path.isdir(os.path.dirname(out)) else []
            return result.returncode, result.stderr, header, leftovers

    def files(self, **overrides):
        files = {"brellvane.pot": POT, "languages.tsv": LANGUAGES, "en.po": EN, "de.po": DE}
        for name, content in overrides.items():
            files[name.replace("_po", ".po").replace("_tsv", ".tsv")] = content
        return files

    def test_good_files_give_sorted_keys_and_fuzzy_falls_back_to_the_key(self):
        code, err, header, _ = self.run_generator(self.files())
        self.assertEqual(code, 0, err)
        keys = header[header.index("KEYS[KEY_COUNT]"):]
        keys = keys[:keys.index("};")]
        self.assertLess(keys.index('"%s files"'), keys.index('"%s item(s) · %s"'))
        self.assertLess(keys.index('"%s item(s) · %s"'), keys.index('"Build output"'))
        self.assertLess(keys.index('"Build output"'), keys.index('"Cancel"'))
        german = header[header.index("VALUES_de"):]
        german = german[:german.index("};")]
        self.assertIn('"%s Element(e) · %s"', german)
        self.assertIn('"Build-\\"Ausgabe\\""', german)
        self.assertIn('"Cancel"', german)
        self.assertNotIn("Abbr.", header)
        self.assertNotIn("Alter", header)
        self.assertIn('{"de", "Deutsch", false, VALUES_de}', header)

    def assert_refused(self, files, *fragments):
        code, err, header, leftovers = self.run_generator(files)
        self.assertEqual(code, 1, err)
        self.assertIsNone(header)
        self.assertEqual(leftovers, [])
        for fragment in fragments:
            self.assertIn(fragment, err)

    def test_refusals(self):
        cases = {
            "missing key": (DE.replace('msgid "Cancel"\nmsgstr "Abbr."\n', ""), "missing key 'Cancel'"),
            "extra key": (DE + '\nmsgid "Unknown"\nmsgstr "Unbekannt"\n', "extra key 'Unknown'"),
            "empty entry": (DE.replace('"%s Dateien"', '""'), "empty translation of '%s files'"),
            "empty fuzzy entry": (DE.replace('"Abbr."', '""'), "empty translation of 'Cancel'"),
            "fewer directives": (DE.replace('"%s Dateien"', '"Dateien"'), "same % directives"),
            "other directive": (DE.replace('"%s Dateien"', '"%d Dateien"'), "same % directives"),
            "swapped order": (DE.replace('"%s Element(e) · "\n"%s"', '"%1$s · %2$s"'), "same % directives"),
            "stray percent": (DE.replace('"%s Dateien"', '"%s Dateien 100 %"'), "stray '%'"),
            "duplicate key": (DE + '\nmsgid "Cancel"\nmsgstr "Abbrechen"\n', "appears twice"),
            "control character": (DE.replace('"%s Dateien"', '"%s\\nDateien"'), "control character"),
            "bad escape": (DE.replace('"%s Dateien"', '"%s \\q"'), "unknown escape"),
            "unclosed string": (DE.replace('"%s Dateien"', '"%s Dateien'), "double quotes"),
            "plural form": (DE + '\nmsgid "x"\nmsgid_plural "xs"\nmsgstr[0] "y"\n', "plural"),
            "English differs from key": (None, "must equal its key"),
        }
        for name, (de, fragment) in cases.items():
            with self.subTest(name):
                if de is None:
                    self.assert_refused(self.files(en_po=EN.replace('msgstr "Cancel"', 'msgstr "Cancel!"')), fragment)
                else:
                    self.assert_refused(self.files(de_po=de), "de.po", fragment)

    def test_missing_or_unlisted_files_and_bad_encoding(self):
        self.assert_refused(self.files(de_po=None), "de.po: missing")
        self.assert_refused(dict(self.files(), **{"fr.po": DE}), "fr.po: language not listed")
        self.assert_refused(self.files(de_po=DE.encode("utf-8").replace(b"Dateien", b"Dat\xe4ien")), "not valid UTF-8")
        self.assert_refused(self.files(languages_tsv="de\tDeutsch\n"), "languages.tsv:1")
        self.assert_refused(self.files(languages_tsv="de\tDeutsch\tltr\n"), "English (en) must be listed")

    def test_every_problem_is_listed_at_once(self):
        de = DE.replace('"%s Dateien"', '""').replace('msgid "Cancel"\nmsgstr "Abbr."\n', "")
        self.assert_refused(self.files(de_po=de), "empty translation of '%s files'", "missing key 'Cancel'")


if __name__ == "__main__":
    unittest.main()
