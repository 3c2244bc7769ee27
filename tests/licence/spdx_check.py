#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Every source file of the repository says under which licence it stands.

A source file is a C++ file, a CMake file, a Python or shell script, a
template of one of them (build_info.h.in), or any other file that starts
with "#!". Its first
comment must hold the line "SPDX-License-Identifier: GPL-3.0-or-later"
(after the "#!" line of a script), and COPYING must hold the licence text.

Usage: spdx_check.py SOURCE_DIR [--add]   (--add writes the tag where it lacks)
"""

import os
import sys

TAG = "SPDX-License-Identifier: GPL-3.0-or-later"
SKIPPED_DIRS = {".git", "po"}
SOURCE_SUFFIXES = (".cpp", ".h", ".py", ".sh", ".cmake")


def is_source(path, name):
    if name.removesuffix(".in").endswith(SOURCE_SUFFIXES) or name == "CMakeLists.txt":
        return True
    with open(path, "rb") as f:
        return f.read(2) == b"#!"


def source_files(root):
    for top, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if d not in SKIPPED_DIRS and not d.startswith("build")
                         and os.path.relpath(os.path.join(top, d), root) != "fuzz/seeds")
        for name in sorted(files):
            path = os.path.join(top, name)
            relative = os.path.relpath(path, root)
            if is_source(path, name):
                yield relative


def comment_prefix(relative):
    return "// " if relative.endswith((".cpp", ".h", ".h.in")) else "# "


def first_comment(lines, relative):
    """The lines of the file's first comment, after a "#!" line."""
    prefix = comment_prefix(relative).strip()
    start = 1 if lines and lines[0].startswith("#!") else 0
    comment = []
    for line in lines[start:]:
        if not line.startswith(prefix):
            break
        comment.append(line)
    return comment


def tagged(root, relative):
    with open(os.path.join(root, relative), encoding="utf-8") as f:
        lines = f.read().split("\n")
    return any(TAG in line for line in first_comment(lines, relative))


def add_tag(root, relative):
    path = os.path.join(root, relative)
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    at = 1 if lines and lines[0].startswith("#!") else 0
    tag = comment_prefix(relative) + TAG
    # A file whose first line after "#!" is code gets a comment of its own.
    rest = lines[at:]
    opens_comment = bool(rest) and rest[0].startswith(comment_prefix(relative).strip())
    lines[at:at] = [tag] if opens_comment else [tag, ""]
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))


def main(argv):
    if len(argv) not in (2, 3) or (len(argv) == 3 and argv[2] != "--add"):
        print(__doc__.strip().split("\n")[-1], file=sys.stderr)
        return 2
    root = argv[1]
    missing = [r for r in source_files(root) if not tagged(root, r)]
    if len(argv) == 3:
        for relative in missing:
            add_tag(root, relative)
        return 0
    for relative in missing:
        print(f"{relative}: its first comment lacks the line '{TAG}'", file=sys.stderr)
    with open("/usr/share/common-licenses/GPL-3", encoding="utf-8") as published, \
            open(os.path.join(root, "COPYING"), encoding="utf-8") as copying:
        if copying.read() != published.read():
            print("COPYING is not the text of the GNU GPL version 3 as published", file=sys.stderr)
            missing.append("COPYING")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
