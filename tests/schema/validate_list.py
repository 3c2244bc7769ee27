#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The JSON document of `brellvane --list --json` on a small home, checked
against the installed schema with Debian's python3-jsonschema: every field
the program writes is described, with its type, and the document uses the
branches that matter (a path that is not UTF-8, a kept entry, a proven
project folder, a tool variable not followed). The schema in turn rejects
what the program must not write.

Usage: validate_list.py BRELLVANE SCHEMA.json
"""

import copy
import json
import os
import subprocess
import sys
import tempfile

import jsonschema


SANITIZER_VARIABLES = {"ASAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS", "LSAN_OPTIONS"}


def fail(message):
    print(f"FAIL: {message}", file=sys.stderr)
    sys.exit(1)


def write(path, data=b"x" * 4096):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def make_home(home):
    write(os.path.join(home, ".cache/pip/http/a/b/entry"))
    write(os.path.join(home, ".npm/_cacache/content-v2/sha512/aa/bb"))
    for project in (b"app", b"b\xffd"):
        root = os.path.join(home.encode(), b"code", project)
        write(os.path.join(root, b"package.json"), b"{}")
        write(os.path.join(root, b"node_modules/.package-lock.json"), b"{}")
        write(os.path.join(root, b"node_modules/left-pad/index.js"))


def run(binary, home, *args):
    environment = {"PATH": "/usr/bin:/bin", "HOME": home, "LANG": "C.UTF-8", "LANGUAGE": "de",
                   # The home itself is no folder of cargo's own: not followed.
                   "CARGO_HOME": home}
    # A sanitizer build's settings (suppressions, leak checks) go along.
    environment.update({k: v for k, v in os.environ.items() if k in SANITIZER_VARIABLES})
    result = subprocess.run([binary, *args], env=environment, capture_output=True, timeout=300)
    if result.returncode != 0:
        fail(f"brellvane {' '.join(args)} ended with {result.returncode}: {result.stderr.decode(errors='replace')}")
    return result.stdout


def entries(document):
    for group in document["groups"]:
        for category in group["categories"]:
            yield from category["entries"]


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip().split("\n")[-1], file=sys.stderr)
        return 2
    binary, schema_path = argv[1], argv[2]
    with open(schema_path, encoding="utf-8") as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)

    with tempfile.TemporaryDirectory(prefix="brellvane-schema-") as home:
        make_home(home)
        run(binary, home, "--keep", os.path.join(home, "code/app/node_modules"))
        document = json.loads(run(binary, home, "--list", "--json", "--by-project"))

    errors = sorted(validator.iter_errors(document), key=lambda e: list(e.absolute_path))
    for error in errors:
        where = "/".join(str(p) for p in error.absolute_path) or "the document"
        print(f"{where}: {error.message}", file=sys.stderr)
    if errors:
        fail(f"the document does not match {schema_path}; a new field needs its place in the schema")

    found = list(entries(document))
    checks = [
        (document["schema"] == 1, "the document says which schema it follows"),
        (any(e["path"] is None and e["path_base64"] for e in found), "a path that is not UTF-8 is null, with its bytes"),
        (any(e["kept"] for e in found), "the kept folder is listed as kept"),
        (any(e["verdict"] == "proven" for e in found), "a folder npm made is proven"),
        (any(v["name"] == "CARGO_HOME" for v in document["ignored_variables"]), "CARGO_HOME is listed as not followed"),
        (any(g["id"] == "projects" and g["title"] == "Your projects" for g in document["groups"]),
         "titles are English whatever the language"),
    ]
    projects = document.get("projects", [])
    checks += [
        (len(projects) == 2, "each project with leftovers is listed once"),
        (all(p["total"] == sum(e["size"] or 0 for e in p["entries"] if not e["kept"]) for p in projects),
         "a project's total is the sum of its entries not kept"),
        (any(p["path"] is None and p["path_base64"] for p in projects), "a project path that is not UTF-8 is null"),
        (all(p["kinds"] == ["node_modules"] and p["dirty"] is False for p in projects), "kinds and state outside git"),
    ]
    for ok, what in checks:
        if not ok:
            fail(what)

    # What the schema refuses: a field it does not describe, at each level,
    # a later schema number, a size below zero.
    def changed(edit):
        bad = copy.deepcopy(document)
        edit(bad)
        return bad

    first_entry = lambda d: d["groups"][0]["categories"][0]["entries"][0]
    refused = {
        "an unknown top-level field": changed(lambda d: d.update(extra=1)),
        "an unknown group field": changed(lambda d: d["groups"][0].update(extra=1)),
        "an unknown category field": changed(lambda d: d["groups"][0]["categories"][0].update(extra=1)),
        "an unknown entry field": changed(lambda d: first_entry(d).update(extra=1)),
        "an unknown project field": changed(lambda d: d["projects"][0].update(extra=1)),
        "a project state that is not a boolean": changed(lambda d: d["projects"][0].update(dirty="yes")),
        "schema 2": changed(lambda d: d.update(schema=2)),
        "a negative size": changed(lambda d: first_entry(d).update(size=-1)),
        "an unknown safety level": changed(lambda d: first_entry(d).update(safety="fine")),
    }
    for what, bad in refused.items():
        if validator.is_valid(bad):
            fail(f"the schema accepts {what}")
    print("list schema: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
