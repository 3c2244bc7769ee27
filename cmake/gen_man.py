#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Turns the scdoc source of the manual page into roff: OUT (for checks) and
OUT.gz (installed; gzip -9n, so the same input gives the same bytes).

Characters beyond ASCII become roff's own escapes, so that the page renders
alike in every locale, the C locale included. The page is dated by the
newest release of the metainfo, not by the day of the build.

Usage: gen_man.py SCDOC SOURCE.scd METAINFO.xml OUT
"""

import calendar
import datetime
import gzip
import os
import subprocess
import sys
import xml.etree.ElementTree as ET

# The characters the page uses, as roff names them.
ESCAPES = {"—": r"\(em", "–": r"\(en", "…": r"\&...", "’": "'", "“": r"\(lq", "”": r"\(rq"}


def main(argv):
    if len(argv) != 5:
        print(__doc__.strip().split("\n")[-1], file=sys.stderr)
        return 2
    scdoc, source, metainfo, out = argv[1:]
    release = ET.parse(metainfo).getroot().find("releases/release")
    day = datetime.datetime.strptime(release.get("date"), "%Y-%m-%d")
    environment = dict(os.environ, SOURCE_DATE_EPOCH=str(calendar.timegm(day.timetuple())))
    with open(source, "rb") as f:
        result = subprocess.run([scdoc], stdin=f, capture_output=True, env=environment)
    if result.returncode != 0:
        print(f"gen_man: {source}: {result.stderr.decode(errors='replace').strip()}", file=sys.stderr)
        return 1
    roff = result.stdout.decode("utf-8")
    for character, escape in ESCAPES.items():
        roff = roff.replace(character, escape)
    left = sorted({c for c in roff if ord(c) > 127})
    if left:
        print(f"gen_man: {source}: no roff escape for {''.join(left)!r}", file=sys.stderr)
        return 1
    with open(out, "w", encoding="ascii") as f:
        f.write(roff)
    with open(out + ".gz", "wb") as f:
        f.write(gzip.compress(roff.encode("ascii"), compresslevel=9, mtime=0))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
