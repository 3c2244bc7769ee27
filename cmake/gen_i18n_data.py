#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later

"""Turns po/*.po into the translation table header i18n_data.h.

The keys come from the template (brellvane.pot), the language rows from
languages.tsv, one PO file per language. Every PO file must translate exactly
the template's keys; an entry marked fuzzy falls back to its key, an empty
translation is refused, and a translation must hold the same printf
directives in the same order as its key, since it is used as a format.

A key with a plural (msgid_plural) has one translation per plural form of the
language. Each PO file names its forms in the Plural-Forms header; the rule
there is parsed here, checked, and written out as a C++ function, so nothing
is interpreted while the program runs. A form that only one number ever
takes (Arabic 0, 1 and 2, or the "one" of most languages) may leave out the
number when the text holds no other directive; so may the English singular.
Any fault stops the build with file, line and reason.

Usage: gen_i18n_data.py PO_DIR OUTPUT_HEADER
"""

import os
import re
import sys


class PoError(Exception):
    pass


ESCAPES = {"n": "\n", "t": "\t", "r": "\r", '"': '"', "\\": "\\", "a": "\a", "b": "\b", "f": "\f", "v": "\v"}


def unquote(text, where):
    """The value of one PO string literal such as "a\\"b"."""
    if len(text) < 2 or text[0] != '"' or text[-1] != '"':
        raise PoError(f"{where}: expected a string in double quotes")
    body = text[1:-1]
    out = []
    i = 0
    while i < len(body):
        c = body[i]
        if c == "\\":
            if i + 1 >= len(body) or body[i + 1] not in ESCAPES:
                raise PoError(f"{where}: unknown escape sequence in {text}")
            out.append(ESCAPES[body[i + 1]])
            i += 2
            continue
        if c == '"':
            raise PoError(f"{where}: unescaped double quote in {text}")
        out.append(c)
        i += 1
    return "".join(out)


class Entry:
    def __init__(self, line):
        self.line = line
        self.flags = set()
        self.msgid = None
        self.msgid_plural = None
        self.msgstr = None  # the translation of a key without plural
        self.forms = {}  # plural form index -> translation
        self.current = None  # where continuation lines go: "msgid", "msgid_plural", "msgstr" or a form index

    def translated(self):
        return self.msgstr is not None or bool(self.forms)


def parse_po(path):
    """The entries of a PO file, header included, obsolete entries left out."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as e:
        raise PoError(f"{path}: cannot read: {e.strerror}")
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError as e:
        raise PoError(f"{path}: not valid UTF-8 at byte {e.start}")

    entries = []
    entry = None

    def finish():
        nonlocal entry
        if entry is None:
            return
        if entry.msgid is None and not entry.translated():  # a block of comments only
            entry = None
            return
        if entry.msgid is None or not entry.translated():
            raise PoError(f"{path}:{entry.line}: entry without msgid and msgstr")
        if entry.msgid_plural is None and entry.forms:
            raise PoError(f"{path}:{entry.line}: msgstr[N] without msgid_plural")
        if entry.msgid_plural is not None:
            if entry.msgstr is not None:
                raise PoError(f"{path}:{entry.line}: an entry with msgid_plural needs msgstr[0], msgstr[1] …")
            if sorted(entry.forms) != list(range(len(entry.forms))):
                raise PoError(f"{path}:{entry.line}: plural forms must be numbered 0, 1, … without gaps")
        entries.append(entry)
        entry = None

    for number, raw in enumerate(text.split("\n"), 1):
        line = raw.strip()
        where = f"{path}:{number}"
        if not line:
            finish()
        elif line.startswith("#~"):
            continue
        elif line.startswith("#"):
            if entry is not None and entry.translated():
                finish()
            if entry is None:
                entry = Entry(number)
            if line.startswith("#,"):
                entry.flags.update(flag.strip() for flag in line[2:].split(",") if flag.strip())
        elif line.startswith("msgctxt"):
            raise PoError(f"{where}: contexts are not used by this program")
        elif line.startswith("msgid_plural"):
            if entry is None or entry.msgid is None or entry.msgid_plural is not None or entry.translated():
                raise PoError(f"{where}: msgid_plural without its msgid")
            entry.msgid_plural = unquote(line[len("msgid_plural"):].strip(), where)
            entry.current = "msgid_plural"
        elif line.startswith("msgid"):
            if entry is not None and entry.translated():
                finish()
            if entry is None:
                entry = Entry(number)
            if entry.msgid is not None:
                raise PoError(f"{where}: second msgid in one entry")
            entry.msgid = unquote(line[len("msgid"):].strip(), where)
            entry.current = "msgid"
        elif line.startswith("msgstr["):
            match = re.match(r"msgstr\[(\d+)\]\s*(.*)$", line)
            if not match:
                raise PoError(f"{where}: cannot read this line")
            index = int(match.group(1))
            if entry is None or entry.msgid_plural is None or index in entry.forms:
                raise PoError(f"{where}: msgstr[{index}] without its msgid_plural")
            entry.forms[index] = unquote(match.group(2), where)
            entry.current = index
        elif line.startswith("msgstr"):
            if entry is None or entry.msgid is None or entry.translated():
                raise PoError(f"{where}: msgstr without its msgid")
            if entry.msgid_plural is not None:
                raise PoError(f"{where}: an entry with msgid_plural needs msgstr[0], msgstr[1] …")
            entry.msgstr = unquote(line[len("msgstr"):].strip(), where)
            entry.current = "msgstr"
        elif line.startswith('"'):
            if entry is None or entry.current is None:
                raise PoError(f"{where}: string outside an entry")
            value = unquote(line, where)
            if entry.current == "msgid":
                entry.msgid += value
            elif entry.current == "msgid_plural":
                entry.msgid_plural += value
            elif entry.current == "msgstr":
                entry.msgstr += value
            else:
                entry.forms[entry.current] += value
        else:
            raise PoError(f"{where}: cannot read this line")
    finish()
    return entries


DIRECTIVE = re.compile(r"%(?:\d+\$)?[-+ #0']*(?:\d+|\*)?(?:\.(?:\d+|\*))?(?:hh|h|ll|l|L|j|z|t)?[diouxXeEfFgGaAcsp]")


def directives(text, where):
    """The printf directives of text in order; "%%" is a literal percent sign."""
    found = []
    i = 0
    while True:
        i = text.find("%", i)
        if i < 0:
            return found
        if text.startswith("%%", i):
            i += 2
            continue
        match = DIRECTIVE.match(text, i)
        if not match:
            raise PoError(f"{where}: stray '%' in {text!r} (write %% for a percent sign)")
        found.append(match.group(0))
        i = match.end()


# Plural rules as gettext writes them: "nplurals=3; plural=(n==1 ? 0 : ...);".
# The expression is C with the one variable n (unsigned long); only its
# operators are accepted, and a division needs a constant divisor other than 0.

PLURAL_TOKEN = re.compile(r"\s*(?:(\d+)|(n)|(\|\||&&|==|!=|<=|>=|[-+*/%<>!?:()]))")
WORD_BITS = 64  # unsigned long on the platforms the program runs on
SAMPLE = range(0, 1001)  # the numbers a rule is checked with; every rule repeats within 100


class PluralRule:
    """A parsed plural expression: evaluate() for the checks here, cpp() for the program."""

    BINARY = [["||"], ["&&"], ["==", "!="], ["<", ">", "<=", ">="], ["+", "-"], ["*", "/", "%"]]

    def __init__(self, text, where):
        self.where = where
        self.tokens = []
        i = 0
        text = text.strip()
        while i < len(text):
            match = PLURAL_TOKEN.match(text, i)
            if not match or match.end() == i:
                raise PoError(f"{where}: plural rule {text!r} holds something other than n, numbers and C operators")
            self.tokens.append(match.group(1) or match.group(2) or match.group(3))
            i = match.end()
            while i < len(text) and text[i].isspace():
                i += 1
        self.pos = 0
        self.tree = self.conditional()
        if self.pos != len(self.tokens):
            raise PoError(f"{where}: plural rule {text!r} has more after its end")
        self.forms = None

    def sampled(self):
        """The form of every number in SAMPLE, in order."""
        if self.forms is None:
            self.forms = [self.evaluate(n) for n in SAMPLE]
        return self.forms

    def peek(self):
        return self.tokens[self.pos] if self.pos < len(self.tokens) else None

    def take(self, expected=None):
        token = self.peek()
        if token is None or (expected is not None and token != expected):
            raise PoError(f"{self.where}: plural rule is cut short or malformed (expected {expected or 'more'})")
        self.pos += 1
        return token

    def conditional(self):
        condition = self.binary(0)
        if self.peek() != "?":
            return condition
        self.take("?")
        yes = self.conditional()
        self.take(":")
        no = self.conditional()
        return ("?", condition, yes, no)

    def binary(self, level):
        if level == len(self.BINARY):
            return self.unary()
        left = self.binary(level + 1)
        while self.peek() in self.BINARY[level]:
            op = self.take()
            right = self.binary(level + 1)
            if op in ("/", "%") and not (right[0] == "num" and right[1] != 0):
                raise PoError(f"{self.where}: plural rule divides by something other than a constant above 0")
            left = (op, left, right)
        return left

    def unary(self):
        if self.peek() == "!":
            self.take()
            return ("!", self.unary())
        token = self.take()
        if token == "(":
            inner = self.conditional()
            self.take(")")
            return inner
        if token == "n":
            return ("n",)
        if token.isdigit():
            return ("num", int(token))
        raise PoError(f"{self.where}: unexpected {token!r} in the plural rule")

    def evaluate(self, n, node=None):
        node = self.tree if node is None else node
        mask = (1 << WORD_BITS) - 1
        kind = node[0]
        if kind == "n":
            return n & mask
        if kind == "num":
            return node[1] & mask
        if kind == "!":
            return int(self.evaluate(n, node[1]) == 0)
        if kind == "?":
            return self.evaluate(n, node[2]) if self.evaluate(n, node[1]) else self.evaluate(n, node[3])
        a = self.evaluate(n, node[1])
        if kind == "||":
            return int(bool(a) or bool(self.evaluate(n, node[2])))
        if kind == "&&":
            return int(bool(a) and bool(self.evaluate(n, node[2])))
        b = self.evaluate(n, node[2])
        results = {
            "==": lambda: int(a == b), "!=": lambda: int(a != b), "<": lambda: int(a < b),
            ">": lambda: int(a > b), "<=": lambda: int(a <= b), ">=": lambda: int(a >= b),
            "+": lambda: (a + b) & mask, "-": lambda: (a - b) & mask, "*": lambda: (a * b) & mask,
            "/": lambda: a // b, "%": lambda: a % b,
        }
        return results[kind]()

    def cpp(self, node=None):
        """C++ of the expression with every operation in parentheses, and whether it is a truth value."""
        node = self.tree if node is None else node
        kind = node[0]

        def number(sub):
            code, truth = self.cpp(sub)
            return f"({code} ? 1UL : 0UL)" if truth else code

        def truth(sub):
            code, is_truth = self.cpp(sub)
            return code if is_truth else f"({code} != 0UL)"

        if kind == "n":
            return "n", False
        if kind == "num":
            return f"{node[1]}UL", False
        if kind == "!":
            return f"(!{truth(node[1])})", True
        if kind == "?":
            return f"({truth(node[1])} ? {number(node[2])} : {number(node[3])})", False
        if kind in ("||", "&&"):
            return f"({truth(node[1])} {kind} {truth(node[2])})", True
        if kind in ("==", "!=", "<", ">", "<=", ">="):
            return f"({number(node[1])} {kind} {number(node[2])})", True
        return f"({number(node[1])} {kind} {number(node[2])})", False


def read_plural_forms(header, where):
    """(number of forms, rule) from the Plural-Forms line of a PO header."""
    match = re.search(r"^Plural-Forms:(.*)$", header, re.MULTILINE)
    if not match:
        raise PoError(f"{where}: the header has no Plural-Forms line")
    fields = re.fullmatch(r"\s*nplurals\s*=\s*(\d+)\s*;\s*plural\s*=(.*?);?\s*", match.group(1))
    if not fields:
        raise PoError(f"{where}: Plural-Forms must read nplurals=N; plural=EXPRESSION;")
    count = int(fields.group(1))
    if not 1 <= count <= 6:
        raise PoError(f"{where}: nplurals must be between 1 and 6")
    rule = PluralRule(fields.group(2), where)
    for n, form in enumerate(rule.sampled()):
        if form >= count:
            raise PoError(f"{where}: the plural rule gives form {form} for {n}, but there are only {count} forms")
    return count, rule


def single_number_forms(count, rule):
    """The forms that only one number takes (among the sampled ones)."""
    taken_by = [set() for _ in range(count)]
    for n, form in enumerate(rule.sampled()):
        taken_by[form].add(n)
    return {form for form in range(count) if len(taken_by[form]) == 1}


def english_fallback(count, rule, singular, plural):
    """For a form left fuzzy: the English text of the first number that takes it."""
    forms = []
    for form in range(count):
        first = next((n for n, taken in enumerate(rule.sampled()) if taken == form), 2)
        forms.append(singular if first == 1 else plural)
    return forms


class Keys:
    """The template's keys: texts without plural, and singular -> plural."""

    def __init__(self, plain, plural):
        self.plain = plain  # sorted
        self.plain_set = set(plain)
        self.plural = plural  # singular -> English plural
        self.plural_order = sorted(plural, key=lambda k: k.encode("utf-8"))


def read_keys(pot_path):
    plain = []
    plural = {}
    seen = set()
    for e in parse_po(pot_path):
        if e.msgid == "":
            continue
        where = f"{pot_path}:{e.line}"
        if e.msgid in seen:
            raise PoError(f"{where}: key {e.msgid!r} appears twice")
        seen.add(e.msgid)
        found = directives(e.msgid, where)
        if e.msgid_plural is None:
            plain.append(e.msgid)
            continue
        # English may spell its one number out ("Holds one file").
        wanted = directives(e.msgid_plural, where)
        if found != wanted and not (not found and len(wanted) == 1):
            raise PoError(f"{where}: the plural {e.msgid_plural!r} must hold the same % directives as {e.msgid!r}")
        plural[e.msgid] = e.msgid_plural
    if not plain:
        raise PoError(f"{pot_path}: no keys")
    # Lookup is a binary search with strcmp, which compares UTF-8 bytes.
    plain.sort(key=lambda k: k.encode("utf-8"))
    return Keys(plain, plural)


def read_languages(path):
    """Rows of (code, native name, right to left) in table order."""
    rows = []
    try:
        with open(path, encoding="utf-8") as f:
            lines = f.read().split("\n")
    except (OSError, UnicodeDecodeError) as e:
        raise PoError(f"{path}: cannot read: {e}")
    for number, line in enumerate(lines, 1):
        if not line.strip() or line.startswith("#"):
            continue
        fields = line.split("\t")
        if len(fields) != 3 or fields[2] not in ("ltr", "rtl"):
            raise PoError(f"{path}:{number}: expected code, native name and ltr or rtl, separated by tabs")
        code, name, direction = fields
        if not re.fullmatch(r"[a-z]{2,3}(?:_[A-Z]{2})?", code):
            raise PoError(f"{path}:{number}: {code!r} is not a language code")
        if any(code == row[0] for row in rows):
            raise PoError(f"{path}:{number}: language {code} listed twice")
        if not name:
            raise PoError(f"{path}:{number}: empty native name")
        rows.append((code, name, direction == "rtl"))
    if not any(row[0] == "en" for row in rows):
        raise PoError(f"{path}: English (en) must be listed")
    return rows




def check_text(text, key, wanted, where, code, may_drop_number=False):
    """The problems of one translation of key, which must hold the directives wanted."""
    problems = []
    try:
        found = directives(text, where)
        if found != wanted and not (may_drop_number and not found and len(wanted) == 1):
            problems.append(f"{where}: translation {text!r} must hold the same % directives "
                            f"in the same order as {key!r}")
    except PoError as err:
        problems.append(str(err))
    if any(ord(c) < 0x20 or ord(c) == 0x7F for c in text):
        problems.append(f"{where}: translation of {key!r} holds a control character")
    return problems


class Translations:
    def __init__(self, values, count, rule, forms):
        self.values = values  # in key order
        self.count = count  # number of plural forms
        self.rule = rule
        self.forms = forms  # per plural key in plural_order: the list of its forms


def read_translations(po_path, code, keys):
    """The translation of every key, in key order; fuzzy entries give the key."""
    entries = parse_po(po_path)
    problems = []
    by_key = {}
    plural_by_key = {}
    count, rule = 1, None
    header_seen = False
    for e in entries:
        where = f"{po_path}:{e.line}"
        if e.msgid == "":
            header_seen = True
            header = e.msgstr or ""
            match = re.search(r"charset=([^\s\\]+)", header)
            if match and match.group(1).upper() != "UTF-8":
                problems.append(f"{where}: charset is {match.group(1)}, must be UTF-8")
            try:
                count, rule = read_plural_forms(header, where)
            except PoError as err:
                problems.append(str(err))
            continue
        if e.msgid in by_key or e.msgid in plural_by_key:
            problems.append(f"{where}: key {e.msgid!r} appears twice")
            continue
        if e.msgid_plural is not None:
            if e.msgid not in keys.plural:
                problems.append(f"{where}: extra key {e.msgid!r} is not in brellvane.pot with a plural")
                continue
            if e.msgid_plural != keys.plural[e.msgid]:
                problems.append(f"{where}: the plural of {e.msgid!r} is {keys.plural[e.msgid]!r} in brellvane.pot")
                continue
            plural_by_key[e.msgid] = e
            continue
        if e.msgid not in keys.plain_set:
            where_else = " with a plural" if e.msgid in keys.plural else ""
            problems.append(f"{where}: extra key {e.msgid!r} is not in brellvane.pot{where_else}")
            continue
        by_key[e.msgid] = e
        if e.msgstr == "":
            problems.append(f"{where}: empty translation of {e.msgid!r}")
            continue
        if "fuzzy" in e.flags:
            continue
        problems += check_text(e.msgstr, e.msgid, directives(e.msgid, where), where, code)
        if code == "en" and e.msgstr != e.msgid:
            problems.append(f"{where}: the English text must equal its key {e.msgid!r}")
    if not header_seen:
        problems.append(f"{po_path}: no header entry (msgid \"\") with Plural-Forms")
    if rule is not None:
        single = single_number_forms(count, rule)
        for key, e in plural_by_key.items():
            where = f"{po_path}:{e.line}"
            if len(e.forms) != count:
                problems.append(f"{where}: {key!r} has {len(e.forms)} forms, Plural-Forms says {count}")
                continue
            if any(form == "" for form in e.forms.values()):
                problems.append(f"{where}: empty translation of {key!r}")
                continue
            if "fuzzy" in e.flags:
                continue
            wanted = directives(e.msgid_plural, where)
            for index in range(count):
                problems += check_text(e.forms[index], key, wanted, f"{where} (msgstr[{index}])", code,
                                       may_drop_number=index in single)
            if code == "en" and [e.forms[0], e.forms[1]] != [key, e.msgid_plural]:
                problems.append(f"{where}: the English forms must equal {key!r} and {e.msgid_plural!r}")
    for key in keys.plain:
        if key not in by_key:
            problems.append(f"{po_path}: missing key {key!r}")
    for key in keys.plural_order:
        if key not in plural_by_key:
            problems.append(f"{po_path}: missing key {key!r} with its plural {keys.plural[key]!r}")
    if problems:
        raise PoError("\n".join(problems))
    values = [by_key[k].msgid if "fuzzy" in by_key[k].flags else by_key[k].msgstr for k in keys.plain]
    forms = []
    for key in keys.plural_order:
        e = plural_by_key[key]
        if "fuzzy" in e.flags:
            forms.append(english_fallback(count, rule, key, e.msgid_plural))
        else:
            forms.append([e.forms[i] for i in range(count)])
    return Translations(values, count, rule, forms)


def c_string(text):
    out = ['"']
    for c in text:
        if c == '"':
            out.append('\\"')
        elif c == "\\":
            out.append("\\\\")
        elif ord(c) < 0x20 or ord(c) == 0x7F:
            out.append("\\%03o" % ord(c))
        else:
            out.append(c)
    out.append('"')
    return "".join(out)




def render(keys, languages, translations):
    lines = [
        "// Generated from po/*.po by cmake/gen_i18n_data.py; do not edit.",
        "#pragma once",
        "",
        "namespace i18n_data {",
        "",
        "struct LangEntry {",
        "  const char* code;",
        "  const char* native_name;",
        "  bool rtl;",
        "  const char* const* values;",
        "  // The language's plural rule: the form a count takes, below plural_count.",
        "  unsigned long (*plural)(unsigned long n);",
        "  int plural_count;",
        "  // The forms of plural key i are plural_values[i * plural_count + form].",
        "  const char* const* plural_values;",
        "};",
        "",
        f"inline constexpr int KEY_COUNT = {len(keys.plain)};",
        f"inline constexpr int PLURAL_KEY_COUNT = {len(keys.plural_order)};",
        f"inline constexpr int LANG_COUNT = {len(languages)};",
        "",
        "// Sorted in strcmp order: lookup is a binary search.",
        "inline constexpr const char* KEYS[KEY_COUNT] = {",
    ]
    lines += [f"    {c_string(k)}," for k in keys.plain]
    lines.append("};")
    lines.append("")
    lines.append("// The English singulars, sorted in strcmp order, and their plurals; a null")
    lines.append("// entry ends each list.")
    lines.append("inline constexpr const char* PLURAL_KEYS[PLURAL_KEY_COUNT + 1] = {")
    lines += [f"    {c_string(k)}," for k in keys.plural_order]
    lines.append("    nullptr,")
    lines.append("};")
    lines.append("inline constexpr const char* PLURAL_KEYS_PLURAL[PLURAL_KEY_COUNT + 1] = {")
    lines += [f"    {c_string(keys.plural[k])}," for k in keys.plural_order]
    lines.append("    nullptr,")
    lines.append("};")
    for code, _, _ in languages:
        t = translations[code]
        lines.append("")
        lines.append(f"inline constexpr const char* VALUES_{code}[KEY_COUNT] = {{")
        lines += [f"    {c_string(v)}," for v in t.values]
        lines.append("};")
        lines.append(f"inline constexpr const char* PLURAL_VALUES_{code}[PLURAL_KEY_COUNT * {t.count} + 1] = {{")
        for forms in t.forms:
            lines += [f"    {c_string(v)}," for v in forms]
        lines.append("    nullptr,")
        lines.append("};")
        expression, truth = t.rule.cpp()
        if truth:
            expression = f"({expression} ? 1UL : 0UL)"
        lines.append(f"inline unsigned long plural_{code}([[maybe_unused]] unsigned long n) {{ return {expression}; }}")
    lines.append("")
    lines.append("inline constexpr LangEntry LANGS[LANG_COUNT] = {")
    for code, name, rtl in languages:
        count = translations[code].count
        lines.append(f"    {{{c_string(code)}, {c_string(name)}, {'true' if rtl else 'false'}, VALUES_{code}, "
                     f"plural_{code}, {count}, PLURAL_VALUES_{code}}},")
    lines.append("};")
    lines.append("")
    lines.append("}  // namespace i18n_data")
    lines.append("")
    return "\n".join(lines)


def generate(po_dir, output):
    keys = read_keys(os.path.join(po_dir, "brellvane.pot"))
    languages = read_languages(os.path.join(po_dir, "languages.tsv"))
    problems = []
    translations = {}
    listed = {code for code, _, _ in languages}
    for code, _, _ in languages:
        path = os.path.join(po_dir, code + ".po")
        if not os.path.isfile(path):
            problems.append(f"{path}: missing; every language in languages.tsv needs its PO file")
            continue
        try:
            translations[code] = read_translations(path, code, keys)
        except PoError as e:
            problems.append(str(e))
    for name in sorted(os.listdir(po_dir)):
        if name.endswith(".po") and name[:-3] not in listed:
            problems.append(f"{os.path.join(po_dir, name)}: language not listed in languages.tsv")
    if problems:
        raise PoError("\n".join(problems))
    text = render(keys, languages, translations)
    tmp = output + ".tmp"
    os.makedirs(os.path.dirname(os.path.abspath(output)), exist_ok=True)
    with open(tmp, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    os.replace(tmp, output)


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip().split("\n")[-1], file=sys.stderr)
        return 2
    try:
        generate(argv[1], argv[2])
    except PoError as e:
        print("error: translations are not usable:\n" + str(e), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
