#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later

"""Checks that gen_i18n_data.py refuses every kind of broken PO file."""

import os
import subprocess
import sys
import tempfile
import unittest

GENERATOR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "gen_i18n_data.py")

HEADER = 'msgid ""\nmsgstr ""\n"Content-Type: text/plain; charset=UTF-8\\n"\n\n'
TWO_FORMS = '"Plural-Forms: nplurals=2; plural=(n != 1);\\n"\n'


def with_forms(header, forms=TWO_FORMS):
    return header.replace('\n\n', '\n' + forms + '\n', 1)

POT = HEADER + ('#, c-format\nmsgid "%s files"\nmsgstr ""\n\n'
                '#, c-format\nmsgid "%s item(s) · %s"\nmsgstr ""\n\n'
                'msgid "Cancel"\nmsgstr ""\n\n'
                'msgid "Build output"\nmsgstr ""\n\n'
               '#, c-format\nmsgid "%s day ago"\nmsgid_plural "%s days ago"\nmsgstr[0] ""\nmsgstr[1] ""\n')
EN = with_forms(HEADER) + ('msgid "%s files"\nmsgstr "%s files"\n\n'
               'msgid "%s item(s) · %s"\nmsgstr "%s item(s) · %s"\n\n'
               'msgid "Cancel"\nmsgstr "Cancel"\n\n'
               'msgid "Build output"\nmsgstr "Build output"\n\n'
               'msgid "%s day ago"\nmsgid_plural "%s days ago"\nmsgstr[0] "%s day ago"\nmsgstr[1] "%s days ago"\n')
DE = with_forms(HEADER) + ('#, c-format\nmsgid "%s files"\nmsgstr "%s Dateien"\n\n'
               '#, c-format\nmsgid "%s item(s) · %s"\nmsgstr ""\n"%s Element(e) · "\n"%s"\n\n'
               '#, fuzzy\nmsgid "Cancel"\nmsgstr "Abbr."\n\n'
               '# translator comment\nmsgid "Build output"\nmsgstr "Build-\\"Ausgabe\\""\n\n'
               '#, c-format\nmsgid "%s day ago"\nmsgid_plural "%s days ago"\n'
               'msgstr[0] "vor %s Tag"\nmsgstr[1] "vor %s Tagen"\n\n'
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
        self.assertIn('{"de", "Deutsch", false, VALUES_de, plural_de, 2, PLURAL_VALUES_de}', header)
        plurals = header[header.index("PLURAL_VALUES_de["):]
        self.assertIn('"vor %s Tag",\n    "vor %s Tagen",\n    nullptr,', plurals)
        self.assertIn("plural_de([[maybe_unused]] unsigned long n) { return ((n != 1UL) ? 1UL : 0UL); }", header)

    def plural_header(self, forms, translations):
        de = with_forms(HEADER, f'"Plural-Forms: {forms}\\n"\n') + (
            'msgid "%s files"\nmsgstr "%s Dateien"\n\nmsgid "%s item(s) · %s"\nmsgstr "%s · %s"\n\n'
            'msgid "Cancel"\nmsgstr "Abbrechen"\n\nmsgid "Build output"\nmsgstr "Ausgabe"\n\n'
            'msgid "%s day ago"\nmsgid_plural "%s days ago"\n' +
            "".join(f'msgstr[{i}] "{t}"\n' for i, t in enumerate(translations)))
        return self.run_generator(self.files(de_po=de))

    def test_rules_are_written_out_as_cpp_and_single_number_forms_may_spell_the_number(self):
        arabic = "nplurals=6; plural=n==0 ? 0 : n==1 ? 1 : n==2 ? 2 : n%100>=3 && n%100<=10 ? 3 : n%100>=11 ? 4 : 5;"
        forms = ["لا أيام", "يوم", "يومان", "%s أيام", "%s يومًا", "%s يوم"]
        code, err, header, _ = self.plural_header(arabic, forms)
        self.assertEqual(code, 0, err)
        self.assertIn("plural_de([[maybe_unused]] unsigned long n) { return ((n == 0UL) ? 0UL : ((n == 1UL) ? 1UL : "
                      "((n == 2UL) ? 2UL : ((((n % 100UL) >= 3UL) && ((n % 100UL) <= 10UL)) ? 3UL : "
                      "(((n % 100UL) >= 11UL) ? 4UL : 5UL))))); }", header)
        # Form 3 is taken by 3 to 10 and 103 to 110: it must hold the number.
        code, err, _, _ = self.plural_header(arabic, forms[:3] + ["أيام"] + forms[4:])
        self.assertEqual(code, 1)
        self.assertIn("(msgstr[3])", err)
        # A rule with one form has nothing to choose.
        code, err, header, _ = self.plural_header("nplurals=1; plural=0;", ["%s 天前"])
        self.assertEqual(code, 0, err)
        self.assertIn("plural_de([[maybe_unused]] unsigned long n) { return 0UL; }", header)

    def test_a_fuzzy_plural_shows_the_english_form_of_each_plural_form(self):
        de = DE.replace('#, c-format\nmsgid "%s day ago"', '#, fuzzy, c-format\nmsgid "%s day ago"')
        code, err, header, _ = self.run_generator(self.files(de_po=de))
        self.assertEqual(code, 0, err)
        plurals = header[header.index("PLURAL_VALUES_de["):]
        self.assertIn('"%s day ago",\n    "%s days ago",\n    nullptr,', plurals)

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
            "plural without template plural": (DE + '\nmsgid "Cancel2"\nmsgid_plural "xs"\nmsgstr[0] "y"\nmsgstr[1] "z"\n',
                                               "extra key 'Cancel2' is not in brellvane.pot with a plural"),
            "plain key given a plural": (DE.replace('msgid "Cancel"\nmsgstr "Abbr."', 'msgid "Cancel"\nmsgid_plural "Cancels"\n'
                                                    'msgstr[0] "a"\nmsgstr[1] "b"'), "extra key 'Cancel'"),
            "plural key without plural": (DE.replace('msgid_plural "%s days ago"\nmsgstr[0] "vor %s Tag"\nmsgstr[1] "vor %s Tagen"',
                                                     'msgstr "vor %s Tagen"'),
                                          "extra key '%s day ago' is not in brellvane.pot with a plural"),
            "other plural": (DE.replace('msgid_plural "%s days ago"\nmsgstr[0] "vor', 'msgid_plural "%s dayz"\nmsgstr[0] "vor'),
                             "the plural of '%s day ago' is '%s days ago'"),
            "form missing": (DE.replace('\nmsgstr[1] "vor %s Tagen"', ''), "has 1 forms, Plural-Forms says 2"),
            "form gap": (DE.replace('msgstr[1] "vor %s Tagen"', 'msgstr[2] "vor %s Tagen"'), "without gaps"),
            "empty form": (DE.replace('"vor %s Tagen"', '""'), "empty translation of '%s day ago'"),
            "form loses directive": (DE.replace('"vor %s Tagen"', '"vor Tagen"'), "(msgstr[1])"),
            "no Plural-Forms": (DE.replace(TWO_FORMS, ''), "no Plural-Forms line"),
            "unsafe rule": (DE.replace('plural=(n != 1);', 'plural=system(n);'), "holds something other than n"),
            "rule beyond its forms": (DE.replace('plural=(n != 1);', 'plural=n;'), "gives form 2 for 2"),
            "division by n": (DE.replace('plural=(n != 1);', 'plural=(10 / n) > 1;'), "divides by something"),
            "malformed rule": (DE.replace('plural=(n != 1);', 'plural=(n != 1;'), "malformed"),
            "msgstr in a plural entry": (DE.replace('msgstr[0] "vor %s Tag"\nmsgstr[1] "vor %s Tagen"', 'msgstr "vor %s Tagen"'),
                                         "needs msgstr[0]"),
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
