#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the Debian changelog of the package from the releases of the
AppStream metainfo, newest first, compressed as Debian wants it (gzip -9n:
no name and no time in the header, so the same input gives the same bytes).

Usage: gen_changelog.py METAINFO.xml "NAME <MAIL>" OUT.gz
"""

import datetime
import gzip
import sys
import textwrap
import xml.etree.ElementTree as ET

PACKAGE = "brellvane"
WIDTH = 79


def paragraphs(description):
    """The texts of a release description: each <p> and each <li>."""
    if description is None:
        return []
    texts = []
    for element in description.iter():
        if element.tag in ("p", "li") and not element.attrib:
            texts.append(" ".join("".join(element.itertext()).split()))
    return texts


def changelog(metainfo, maintainer):
    releases = ET.parse(metainfo).getroot().find("releases")
    if releases is None or not len(releases):
        raise ValueError(f"{metainfo} lists no release")
    out = []
    for release in releases.findall("release"):
        version, date = release.get("version"), release.get("date")
        day = datetime.datetime.strptime(date, "%Y-%m-%d").replace(tzinfo=datetime.timezone.utc)
        out.append(f"{PACKAGE} ({version}) unstable; urgency=medium\n\n")
        texts = paragraphs(release.find("description")) or [f"Release {version}."]
        for text in texts:
            out.append(textwrap.fill(text, WIDTH, initial_indent="  * ", subsequent_indent="    ") + "\n")
        out.append(f"\n -- {maintainer}  {day.strftime('%a, %d %b %Y %H:%M:%S %z')}\n\n")
    return "".join(out).rstrip("\n") + "\n"


def main(argv):
    if len(argv) != 4:
        print(__doc__.strip().split("\n")[-1], file=sys.stderr)
        return 2
    try:
        text = changelog(argv[1], argv[2])
    except (OSError, ValueError, ET.ParseError) as e:
        print(f"gen_changelog: {e}", file=sys.stderr)
        return 1
    with open(argv[3], "wb") as out:
        out.write(gzip.compress(text.encode("utf-8"), compresslevel=9, mtime=0))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
