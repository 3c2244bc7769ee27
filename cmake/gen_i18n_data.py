#!/usr/bin/env python3
"""Turns po/*.po into the translation table header i18n_data.h.

The keys come from the template (brellvane.pot), the language rows from
languages.tsv, one PO file per language. Every PO file must translate exactly
the template's keys; an entry marked fuzzy falls back to its key, an empty
translation is refused, and a translation must hold the same printf
directives in the same order as its key, since it is used as a format.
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
        self.msgstr = None
        self.current = None  # "msgid" or "msgstr": where continuation lines go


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
        if entry.msgid is None and entry.msgstr is None:  # a block of comments only
            entry = None
            return
        if entry.msgid is None or entry.msgstr is None:
            raise PoError(f"{path}:{entry.line}: entry without msgid and msgstr")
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
            if entry is not None and entry.msgstr is not None:
                finish()
            if entry is None:
                entry = Entry(number)
            if line.startswith("#,"):
                entry.flags.update(flag.strip() for flag in line[2:].split(",") if flag.strip())
        elif line.startswith("msgctxt") or line.startswith("msgid_plural") or line.startswith("msgstr["):
            raise PoError(f"{where}: contexts and plural forms are not used by this program")
        elif line.startswith("msgid"):
            if entry is not None and entry.msgstr is not None:
                finish()
            if entry is None:
                entry = Entry(number)
            if entry.msgid is not None:
                raise PoError(f"{where}: second msgid in one entry")
            entry.msgid = unquote(line[len("msgid"):].strip(), where)
            entry.current = "msgid"
        elif line.startswith("msgstr"):
            if entry is None or entry.msgid is None or entry.msgstr is not None:
                raise PoError(f"{where}: msgstr without its msgid")
            entry.msgstr = unquote(line[len("msgstr"):].strip(), where)
            entry.current = "msgstr"
        elif line.startswith('"'):
            if entry is None or entry.current is None:
                raise PoError(f"{where}: string outside an entry")
            value = unquote(line, where)
            if entry.current == "msgid":
                entry.msgid += value
            else:
                entry.msgstr += value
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


def read_keys(pot_path):
    keys = []
    seen = set()
    for e in parse_po(pot_path):
        if e.msgid == "":
            continue
        if e.msgid in seen:
            raise PoError(f"{pot_path}:{e.line}: key {e.msgid!r} appears twice")
        seen.add(e.msgid)
        directives(e.msgid, f"{pot_path}:{e.line}")
        keys.append(e.msgid)
    if not keys:
        raise PoError(f"{pot_path}: no keys")
    # Lookup is a binary search with strcmp, which compares UTF-8 bytes.
    keys.sort(key=lambda k: k.encode("utf-8"))
    return keys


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


def read_translations(po_path, code, keys):
    """The translation of every key, in key order; fuzzy entries give the key."""
    entries = parse_po(po_path)
    problems = []
    by_key = {}
    key_set = set(keys)
    for e in entries:
        where = f"{po_path}:{e.line}"
        if e.msgid == "":
            match = re.search(r"charset=([^\s\\]+)", e.msgstr)
            if match and match.group(1).upper() != "UTF-8":
                problems.append(f"{where}: charset is {match.group(1)}, must be UTF-8")
            continue
        if e.msgid not in key_set:
            problems.append(f"{where}: extra key {e.msgid!r} is not in brellvane.pot")
            continue
        if e.msgid in by_key:
            problems.append(f"{where}: key {e.msgid!r} appears twice")
            continue
        by_key[e.msgid] = e
        if e.msgstr == "":
            problems.append(f"{where}: empty translation of {e.msgid!r}")
            continue
        if "fuzzy" in e.flags:
            continue
        try:
            if directives(e.msgstr, where) != directives(e.msgid, where):
                problems.append(f"{where}: translation {e.msgstr!r} must hold the same % directives "
                                f"in the same order as {e.msgid!r}")
        except PoError as err:
            problems.append(str(err))
        if any(ord(c) < 0x20 or ord(c) == 0x7F for c in e.msgstr):
            problems.append(f"{where}: translation of {e.msgid!r} holds a control character")
        if code == "en" and e.msgstr != e.msgid:
            problems.append(f"{where}: the English text must equal its key {e.msgid!r}")
    for key in keys:
        if key not in by_key:
            problems.append(f"{po_path}: missing key {key!r}")
    if problems:
        raise PoError("\n".join(problems))
    return [by_key[k].msgid if "fuzzy" in by_key[k].flags else by_key[k].msgstr for k in keys]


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


def render(keys, languages, values):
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
        "};",
        "",
        f"inline constexpr int KEY_COUNT = {len(keys)};",
        f"inline constexpr int LANG_COUNT = {len(languages)};",
        "",
        "// Sorted in strcmp order: lookup is a binary search.",
        "inline constexpr const char* KEYS[KEY_COUNT] = {",
    ]
    lines += [f"    {c_string(k)}," for k in keys]
    lines.append("};")
    for code, _, _ in languages:
        lines.append("")
        lines.append(f"inline constexpr const char* VALUES_{code}[KEY_COUNT] = {{")
        lines += [f"    {c_string(v)}," for v in values[code]]
        lines.append("};")
    lines.append("")
    lines.append("inline constexpr LangEntry LANGS[LANG_COUNT] = {")
    for code, name, rtl in languages:
        lines.append(f"    {{{c_string(code)}, {c_string(name)}, {'true' if rtl else 'false'}, VALUES_{code}}},")
    lines.append("};")
    lines.append("")
    lines.append("}  // namespace i18n_data")
    lines.append("")
    return "\n".join(lines)


def generate(po_dir, output):
    keys = read_keys(os.path.join(po_dir, "brellvane.pot"))
    languages = read_languages(os.path.join(po_dir, "languages.tsv"))
    problems = []
    values = {}
    listed = {code for code, _, _ in languages}
    for code, _, _ in languages:
        path = os.path.join(po_dir, code + ".po")
        if not os.path.isfile(path):
            problems.append(f"{path}: missing; every language in languages.tsv needs its PO file")
            continue
        try:
            values[code] = read_translations(path, code, keys)
        except PoError as e:
            problems.append(str(e))
    for name in sorted(os.listdir(po_dir)):
        if name.endswith(".po") and name[:-3] not in listed:
            problems.append(f"{os.path.join(po_dir, name)}: language not listed in languages.tsv")
    if problems:
        raise PoError("\n".join(problems))
    text = render(keys, languages, values)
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
