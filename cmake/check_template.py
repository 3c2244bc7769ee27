#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later

"""Checks po/brellvane.pot against what xgettext extracts from src/.

The template holds exactly the texts the sources pass to tr, trf, trn, trnf
or mark with tr_noop and trn_noop, each with the same plural, and the
translated texts of the desktop entry and the AppStream metainfo: a text the
user sees is never left in English, and no key outlives its last use.

Usage: check_template.py SOURCE_DIR [XGETTEXT]
"""

import glob
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_i18n_data  # noqa: E402

KEYWORDS = ["tr", "trf", "trn:1,2", "trnf:1,2", "tr_noop", "trn_noop:1,2"]


# The texts of the desktop entry that are translated (Name is the program's
# own name), and the rules that say which texts of the metainfo are.
DESKTOP = "data/brellvane.desktop.in"
DESKTOP_KEYS = ["GenericName", "Comment", "Keywords"]
METAINFO = "data/brellvane.metainfo.xml.in"
METAINFO_ITS = "/usr/share/gettext/its/metainfo.its"


def run_xgettext(xgettext, arguments, inputs, out):
    command = [xgettext, "--from-code=UTF-8", "--no-location", "--sort-output", "-o", out] + arguments + inputs
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode != 0:
        raise gen_i18n_data.PoError(f"xgettext failed: {result.stderr.strip()}")
    if not os.path.exists(out):
        return {}
    return {e.msgid: e.msgid_plural for e in gen_i18n_data.parse_po(out) if e.msgid}


def extract(source_dir, xgettext):
    """(msgid, msgid_plural) of every text xgettext finds in the sources, the
    desktop entry and the metainfo."""
    sources = sorted(glob.glob(os.path.join(source_dir, "src", "*.cpp")) +
                     glob.glob(os.path.join(source_dir, "src", "*.h")))
    with tempfile.TemporaryDirectory() as tmp:
        found = run_xgettext(xgettext, ["--language=C++", "-k"] + [f"--keyword={k}" for k in KEYWORDS], sources,
                             os.path.join(tmp, "sources.pot"))
        desktop = os.path.join(source_dir, DESKTOP)
        if os.path.exists(desktop):
            found.update(run_xgettext(xgettext, ["--language=Desktop", "-k"] + [f"--keyword={k}" for k in DESKTOP_KEYS],
                                      [desktop], os.path.join(tmp, "desktop.pot")))
        metainfo = os.path.join(source_dir, METAINFO)
        if os.path.exists(metainfo):
            found.update(run_xgettext(xgettext, [f"--its={METAINFO_ITS}"], [metainfo], os.path.join(tmp, "metainfo.pot")))
        return found


def template(source_dir):
    path = os.path.join(source_dir, "po", "brellvane.pot")
    return {e.msgid: e.msgid_plural for e in gen_i18n_data.parse_po(path) if e.msgid}


def problems(extracted, keys):
    found = []
    for msgid, plural in sorted(extracted.items()):
        if msgid not in keys:
            kind = f"with the plural {plural!r} " if plural is not None else ""
            found.append(f"{msgid!r} {kind}is used in src/ or data/ but is not in po/brellvane.pot")
        elif keys[msgid] != plural:
            found.append(f"{msgid!r} has the plural {plural!r} in src/ but {keys[msgid]!r} in po/brellvane.pot")
    for msgid in sorted(set(keys) - set(extracted)):
        found.append(f"{msgid!r} is in po/brellvane.pot but no longer used in src/ or data/")
    return found


def main(argv):
    if len(argv) not in (2, 3):
        print(__doc__.strip().split("\n")[-1], file=sys.stderr)
        return 2
    try:
        found = problems(extract(argv[1], argv[2] if len(argv) == 3 else "xgettext"), template(argv[1]))
    except gen_i18n_data.PoError as e:
        print(f"error: {e}", file=sys.stderr)
        return 1
    for problem in found:
        print(problem, file=sys.stderr)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
